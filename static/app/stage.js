// The draw stage: a slot machine or a roulette wheel, spun onto the drawn name at a set moment.
import { el } from './dom.js';
import { reducedMotion, runUntil, SPIN_MS } from './motion.js';
import { makeSlot } from './slot.js';
import { makeWheel } from './wheel.js';

export class Stage {
  constructor(host, view) { this.host = host; this.view = null; this.setView(view); }
  setView(view) {
    view = view === 'roulette' ? 'roulette' : 'slot';
    if (view === this.view) return;
    this.view = view;
    this.impl = view === 'roulette' ? makeWheel(this.host) : makeSlot(this.host);
    this.last = null;
    if (this.lastArgs) this.impl.render(...this.lastArgs);
  }
  render(list, name) { this.lastArgs = [list, name]; this.impl.render(list, name); }
  /* Spins onto `name` and comes to rest at `endAt` (performance.now() time). */
  async spin(list, name, endAt, spinId) {
    this.lastArgs = [list, name];
    this.host.dataset.spinning = 'true';
    try { await this.run(list, name, endAt); }
    finally {
      this.host.dataset.spinning = 'false';
      this.host.dataset.landedAt = String(Date.now());
      this.host.dataset.landedSpin = String(spinId);
    }
  }
  async run(list, name, endAt) {
    if (reducedMotion.matches) {
      // Without motion: a plain fade into the result, at the same moment as on the other screens.
      this.impl.render(list, null);
      const out = 160, wait = endAt - out - performance.now();
      // Nothing moves, so the seconds left say that the draw is under way.
      const left = el('p', { class: 'stage-wait', 'aria-hidden': 'true' });
      const tick = () => { left.textContent = '결과까지 ' + Math.max(1, Math.ceil((endAt - performance.now()) / 1000)) + '초'; };
      tick();
      this.host.appendChild(left);
      const timer = setInterval(tick, 200);
      try { if (wait > 0) await new Promise(r => setTimeout(r, wait)); }
      finally { clearInterval(timer); left.remove(); }
      await runUntil(this.host, [{ opacity: 1 }, { opacity: 0 }], 'linear', out, Math.max(endAt, performance.now() + out));
      this.impl.render(list, name);
      // The result is in place now; it fades in while the page goes on.
      const inn = this.host.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 240 });
      this.host.getAnimations().filter(a => a !== inn).forEach(a => a.cancel());
      return;
    }
    await this.impl.spin(list, name, SPIN_MS, endAt);
  }
}
