// The roulette wheel stage: slices, labels, and a spin that stops inside the drawn slice.
import { clear, el, fill, sv } from './dom.js';
import { runUntil, sameList, WHEEL_EASE, WHEEL_MIN_PX } from './motion.js';

export function makeWheel(host) {
  const R = 140;
  const rot = sv('g', { class: 'rot' });
  const svg = sv('svg', { class: 'wheel', viewBox: '-160 -160 320 320', 'aria-hidden': 'true' },
    sv('circle', { r: R + 6, class: 'rim' }), rot,
    sv('circle', { r: 20, class: 'hub' }),
    sv('path', { d: 'M -15 -156 L 15 -156 L 0 -122 Z', class: 'ptr' }));
  // With more names than fit as readable labels, the names are listed on demand below the wheel.
  const more = el('div', { class: 'wheel-more', hidden: true });
  const namesBox = el('div', { hidden: true });
  fill(host, el('div', { class: 'wheel-box' }, svg, more, namesBox));
  let names = [], angle = 0, shown = null, labelled = true, winner = -1;
  const point = (deg, r) => { const a = deg * Math.PI / 180; return [(r * Math.sin(a)).toFixed(2), (-r * Math.cos(a)).toFixed(2)]; };
  const colour = (i, n) => 'c' + (n > 1 && i === n - 1 && i % 6 === 0 ? 1 : i % 6);
  function legend() {
    const n = names.length;
    if (labelled || !n) { more.hidden = true; namesBox.hidden = true; clear(more); clear(namesBox); return; }
    const open = !namesBox.hidden;
    const btn = el('button', { type: 'button', class: 'btn small', 'aria-expanded': String(open), 'aria-controls': 'wheel-names',
      'data-local': true, text: open ? '후보 목록 닫기' : '후보 ' + n + '곳 모두 보기' });
    btn.addEventListener('click', () => { namesBox.hidden = !namesBox.hidden; legend(); more.querySelector('button').focus(); });
    fill(more, btn);
    fill(namesBox, el('ul', { class: 'wheel-names', id: 'wheel-names', 'aria-label': '룰렛의 후보' },
      names.map((name, i) => el('li', { class: i === winner ? 'is-win' : null },
        el('i', { class: colour(i, n), 'aria-hidden': 'true' }), el('span', { text: name })))));
  }
  function draw(list) {
    names = list.slice();
    clear(rot);
    const n = list.length;
    if (!n) {
      rot.appendChild(sv('circle', { r: R, class: 'empty' }));
      rot.appendChild(sv('text', { class: 'empty-t', 'text-anchor': 'middle', y: 52, text: '후보 없음' }));
      labelled = true;
      legend();
      return;
    }
    const seg = 360 / n;
    const fit = (2 * Math.PI * R * 0.62 / n) * 0.6;
    const scale = (svg.getBoundingClientRect().width || 320) / 320;   // wheel units to screen pixels
    labelled = Math.min(15, fit) * scale >= WHEEL_MIN_PX;
    const font = Math.min(15, fit);
    const maxChars = Math.max(3, Math.floor((R - 34) / (font * 0.98)));
    list.forEach((name, i) => {
      const cls = 'seg ' + colour(i, n);
      if (n === 1) rot.appendChild(sv('circle', { r: R, class: cls, 'data-i': i }));
      else {
        const [x0, y0] = point(i * seg, R), [x1, y1] = point((i + 1) * seg, R);
        rot.appendChild(sv('path', { d: 'M0 0L' + x0 + ' ' + y0 + 'A' + R + ' ' + R + ' 0 ' + (seg > 180 ? 1 : 0) + ' 1 ' + x1 + ' ' + y1 + 'Z', class: cls, 'data-i': i },
          sv('title', { text: name })));
      }
      const label = [...name].length > maxChars ? [...name].slice(0, maxChars - 1).join('') + '…' : name;
      // Too many slices for readable labels: none is drawn; the enlarged winning slice and the
      // result below say where it stopped, and the names are listed on demand.
      if (!labelled) return;
      const t = sv('text', { class: 'lbl', 'dominant-baseline': 'central', 'font-size': font.toFixed(1), 'data-i': i, text: label });
      t.dataset.c = String((i + 0.5) * seg);
      rot.appendChild(t);
    });
    legend();
  }
  // Labels run along the radius; those that will rest on the left half once the
  // wheel stops at `deg` are turned over, so no name reads upside down there.
  function orient(deg) {
    rot.querySelectorAll('text.lbl').forEach(t => {
      const c = Number(t.dataset.c);
      const left = names.length > 1 && ((((c + deg) % 360) + 360) % 360) > 180;
      t.setAttribute('transform', 'rotate(' + (left ? c + 90 : c - 90).toFixed(3) + ')');
      t.setAttribute('x', left ? -(R - 12) : R - 12);
      t.setAttribute('text-anchor', left ? 'start' : 'end');
    });
  }
  function mark(i) {
    winner = i;
    rot.querySelectorAll('.seg').forEach(s => s.classList.toggle('win', s.dataset.i === String(i)));
    rot.querySelectorAll('text.lbl').forEach(t => t.classList.toggle('win-l', t.dataset.i === String(i)));
    // The winning slice is drawn last, so its enlarged edge lies over its neighbours.
    const seg = rot.querySelector('.seg.win');
    const lbl = rot.querySelector('text.win-l');
    if (seg && rot.childElementCount > 2) { rot.appendChild(seg); if (lbl) rot.appendChild(lbl); }
    if (!labelled && !namesBox.hidden) legend();
  }
  function turnTo(deg) { angle = deg; rot.style.transform = 'rotate(' + deg + 'deg)'; }
  return {
    render(list, name) {
      if (shown && shown.name === name && sameList(shown.list, list)) return;
      rot.getAnimations().forEach(a => a.cancel());
      draw(list);
      const i = name === null ? -1 : list.indexOf(name);
      turnTo(i >= 0 ? -(i + 0.5) * (360 / list.length) : 0);
      orient(angle);
      mark(i);
      shown = { list: list.slice(), name };
    },
    async spin(list, name, total, endAt) {
      if (!sameList(names, list)) draw(list);
      mark(-1);
      const n = list.length, seg = 360 / n, i = list.indexOf(name);
      const jitter = (Math.random() - 0.5) * seg * 0.6;   // stays well inside the drawn segment
      const target = -(i + 0.5) * seg + jitter;
      const from = angle;
      const delta = (((target - from) % 360) + 360) % 360;
      const to = from + 360 * 6 + delta;
      orient(to);
      const anim = await runUntil(rot, [{ transform: 'rotate(' + from + 'deg)' }, { transform: 'rotate(' + to + 'deg)' }],
        WHEEL_EASE, total, endAt);
      turnTo(((to % 360) + 360) % 360);
      anim.cancel();
      mark(i);
      shown = { list: list.slice(), name };
    },
  };
}
