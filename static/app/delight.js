// Delight: a tick of vibration, an optional sound, confetti on confirm.
import { el } from './dom.js';
import { reducedMotion } from './motion.js';
import { remember, remembered, SOUND_KEY } from './state.js';

export const Delight = {
  soundOn() { return remembered(SOUND_KEY) === '1'; },
  setSound(on) { remember(SOUND_KEY, on ? '1' : '0'); if (on) this.audio(); },
  ctx: null,
  audio() {
    if (this.ctx) return this.ctx;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return null;
    try { this.ctx = new AC(); } catch (e) { this.ctx = null; }
    return this.ctx;
  },
  /* Short notes made in the page itself: nothing is downloaded. */
  notes(freqs, step, len) {
    if (!this.soundOn()) return;
    const ac = this.audio();
    if (!ac) return;
    if (ac.state === 'suspended') ac.resume().catch(() => {});
    const t0 = ac.currentTime + 0.02;
    freqs.forEach((f, k) => {
      const o = ac.createOscillator(), gain = ac.createGain();
      o.type = 'triangle';
      o.frequency.value = f;
      const t = t0 + k * step;
      gain.gain.setValueAtTime(0.0001, t);
      gain.gain.exponentialRampToValueAtTime(0.18, t + 0.015);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + len);
      o.connect(gain).connect(ac.destination);
      o.start(t);
      o.stop(t + len + 0.05);
    });
  },
  // Browsers refuse (and complain about) vibration before the user has touched the page.
  vibrate(pattern) {
    const used = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    try { if (navigator.vibrate && used) navigator.vibrate(pattern); } catch (e) { /* not offered */ }
  },
  start() { this.notes([392, 440, 494, 523, 587, 659], 0.09, 0.08); },
  landed() { this.vibrate(40); this.notes([659, 784], 0.12, 0.22); },
  confirmed() {
    this.vibrate([30, 60, 30]);
    this.notes([523, 659, 784, 1047], 0.11, 0.28);
    if (reducedMotion.matches) return;
    const box = el('div', { class: 'confetti', 'aria-hidden': 'true' });
    const colours = ['var(--seg0)', 'var(--seg1)', 'var(--seg2)', 'var(--seg3)', 'var(--seg4)', 'var(--seg5)', 'var(--brand)'];
    for (let k = 0; k < 36; k++) {
      const piece = el('i', { style: 'left:' + (Math.random() * 100).toFixed(1) + '%;background:' + colours[k % colours.length] });
      box.appendChild(piece);
      piece.animate([
        { transform: 'translateY(0) rotate(0deg)', opacity: 1 },
        { transform: 'translateY(' + (60 + Math.random() * 40).toFixed(0) + 'vh) translateX(' + ((Math.random() - 0.5) * 120).toFixed(0) + 'px) rotate(' + (Math.random() * 720 - 360).toFixed(0) + 'deg)', opacity: 0 },
      ], { duration: 1400 + Math.random() * 700, delay: Math.random() * 250, easing: 'cubic-bezier(.2,.6,.4,1)', fill: 'forwards' });
    }
    document.body.appendChild(box);
    setTimeout(() => box.remove(), 2600);
  },
};
