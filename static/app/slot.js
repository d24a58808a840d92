// The slot machine stage: a reel that stops on the drawn name.
import { el, fill } from './dom.js';
import { runUntil, sameList, SLOT_EASE } from './motion.js';
import { isNew } from './state.js';

export function makeSlot(host) {
  const strip = el('div', { class: 'slot-strip' });
  const box = el('div', { class: 'machine' },
    el('div', { class: 'lights', 'aria-hidden': 'true' }, Array.from({ length: 9 }, () => el('i'))),
    el('div', { class: 'slot', 'aria-hidden': 'true' }, el('div', { class: 'slot-frame' }), strip));
  fill(host, box);
  let shown = null;
  const row = (name, dim, win) => el('div', { class: 'slot-row' + (isNew(name) ? ' new' : '') + (dim ? ' dim' : '') + (win ? ' win' : '') }, el('span', { text: name }));
  const neighbours = (list, i) => list.length > 1 ? [list[(i - 1 + list.length) % list.length], list[(i + 1) % list.length]] : ['', ''];
  function still(list, name, win) {
    strip.getAnimations().forEach(a => a.cancel());
    strip.style.transform = '';
    if (name === null) {
      fill(strip, row(list[0] || '', true), row(list.length ? '?' : '후보 없음', true), row(list[1] || '', true));
    } else {
      const i = list.indexOf(name);
      const [a, b] = i >= 0 ? neighbours(list, i) : ['', ''];
      fill(strip, row(a, true), row(name, false, win), row(b, true));
    }
    shown = { list: list.slice(), name };
  }
  return {
    render(list, name) {
      if (shown && shown.name === name && sameList(shown.list, list)) return;
      still(list, name);
    },
    async spin(list, name, total, endAt) {
      const n = list.length, i = list.indexOf(name);
      const seq = [];
      const turns = 34 + Math.floor(Math.random() * 8);
      for (let k = 0; k < turns; k++) seq.push(list[Math.floor(Math.random() * n)]);
      const [a, b] = neighbours(list, i);
      seq.push(a, name, b);
      fill(strip, seq.map((x, k) => row(x, k !== seq.length - 2)));
      const h = strip.firstChild.getBoundingClientRect().height || 64;
      box.classList.add('spinning');
      await runUntil(strip, [{ transform: 'translateY(0)' }, { transform: 'translateY(' + (-(seq.length - 3) * h) + 'px)' }],
        SLOT_EASE, total, endAt);
      box.classList.remove('spinning');
      shown = null;
      still(list, name, true);
    },
  };
}
