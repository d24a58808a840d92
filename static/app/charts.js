// Statistics parts: tiles, vertical and horizontal bar charts sized to their cards.
import { $, el, sv } from './dom.js';

/* ---------- statistics (group and administrator) ---------- */
export function tiles(items) {
  return el('div', { class: 'tiles' }, items.map(([k, v]) => el('div', { class: 'tile' }, el('div', { class: 'v', text: v }), el('div', { class: 'k', text: k }))));
}

/* Vertical bars, one group per label, one bar per series. */
export function barChart(title, labels, series, width) {
  const W = Math.max(300, Math.round(width || 600)), H = 190, L = 30, B = 26, T = 16, Rm = 6;
  const max = Math.max(1, ...series.flatMap(s => s.values));
  const step = max <= 4 ? 1 : Math.ceil(max / 4);
  const top = Math.ceil(max / step) * step;
  const y = v => T + (H - T - B) * (1 - v / top);
  const bw = (W - L - Rm) / labels.length;
  const svg = sv('svg', { class: 'chart', viewBox: '0 0 ' + W + ' ' + H, role: 'img', 'aria-label': title + ': ' + labels.map((l, i) => l + ' ' + series.map(s => s.name + ' ' + s.values[i]).join(', ')).join('; ') });
  for (let v = 0; v <= top; v += step) {
    svg.appendChild(sv('line', { class: 'axis', x1: L, x2: W - Rm, y1: y(v), y2: y(v) }));
    svg.appendChild(sv('text', { class: 't', x: L - 6, y: y(v), 'text-anchor': 'end', 'dominant-baseline': 'central', text: v }));
  }
  // Label every bar when the labels fit, else every second or third one (by their estimated width).
  const labelW = Math.max(...labels.map(l => [...String(l)].reduce((w, ch) => w + (ch.charCodeAt(0) > 0x2e80 ? 12.5 : 7), 0))) + 10;
  const every = Math.max(1, Math.ceil(labelW / bw));
  labels.forEach((label, i) => {
    const inner = bw * 0.7, one = inner / series.length;
    series.forEach((s, j) => {
      const v = s.values[i];
      const x = L + i * bw + bw * 0.15 + j * one;
      if (v > 0) {
        svg.appendChild(sv('rect', { class: s.cls, x: x.toFixed(1), y: y(v).toFixed(1), width: Math.max(2, one - 2).toFixed(1), height: (y(0) - y(v)).toFixed(1), rx: 3 },
          sv('title', { text: label + ' ' + s.name + ' ' + v })));
        if (one >= 14) svg.appendChild(sv('text', { class: 'v', x: (x + (one - 2) / 2).toFixed(1), y: y(v) - 4, 'text-anchor': 'middle', text: v }));
      }
    });
    if ((labels.length - 1 - i) % every === 0) {     // counted from the newest, which is always labelled
      svg.appendChild(sv('text', { class: 't', x: (L + i * bw + bw / 2).toFixed(1), y: H - 8, 'text-anchor': 'middle', text: label }));
    }
  });
  return svg;
}

/* Horizontal bars: one row per item, the label on the left. */
/* Horizontal bars; on a narrow card each label stands above its bar, so it is not cut. */
export function hbarChart(title, items, width) {
  const W = Math.max(260, Math.round(width || 500));
  const narrow = W < 440, rowH = narrow ? 44 : 30;
  const H = Math.max(1, items.length) * rowH + 4;
  const labelW = narrow ? 0 : Math.min(170, Math.round(W * 0.38));
  const max = Math.max(1, ...items.map(i => i.value));
  const barMax = W - labelW - 44;
  const svg = sv('svg', { class: 'chart', viewBox: '0 0 ' + W + ' ' + H, role: 'img', 'aria-label': title + ': ' + items.map(i => i.label + ' ' + i.value).join(', ') });
  items.forEach((it, k) => {
    const yy = k * rowH + 4;
    const maxChars = Math.floor((narrow ? W : labelW) / 13.5);
    const label = [...it.label].length > maxChars ? [...it.label].slice(0, maxChars - 1).join('') + '…' : it.label;
    const barY = narrow ? yy + 22 : yy + 4, barH = narrow ? 14 : rowH - 14;
    svg.appendChild(sv('text', { class: 'lb', x: 0, y: narrow ? yy + 9 : yy + rowH / 2 - 2, 'dominant-baseline': 'central', text: label }, sv('title', { text: it.label })));
    svg.appendChild(sv('rect', { class: 'bg', x: labelW, y: barY, width: barMax, height: barH, rx: 4 }));
    svg.appendChild(sv('rect', { class: 'b0', x: labelW, y: barY, width: Math.max(3, barMax * it.value / max).toFixed(1), height: barH, rx: 4 }));
    svg.appendChild(sv('text', { class: 'v', x: labelW + barMax + 8, y: barY + barH / 2, 'dominant-baseline': 'central', text: it.value }));
  });
  return svg;
}

export function chartCard(title, sub, make) {
  const card = el('section', { class: 'card' }, el('div', { class: 'card-head' }, el('h2', { text: title }), sub ? el('span', { class: 'muted', text: sub }) : null));
  card._make = make;
  return card;
}
/* Charts are sized to the card they sit in, so their texts keep a readable size. */
export function drawCharts(root) {
  for (const card of root.querySelectorAll('.card')) {
    if (!card._make) continue;
    const w = card.clientWidth - 34;
    const made = card._make(w);
    if (card._chart) card._chart.remove();
    card._chart = made;
    card.appendChild(made);
  }
}

// Loaded with the first chart: from then on a resized window redraws the charts shown.
let resizeTimer = 0;
window.addEventListener('resize', () => {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(() => drawCharts($('#main')), 200);
});
