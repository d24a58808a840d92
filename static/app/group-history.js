// The history tab: the confirmed visits by day, with naming a visit to somewhere new.
import { el } from './dom.js';
import { dayLabel, nowDay } from './format.js';
import { screenTitle } from './forms.js';
import { downloadLinks, renameForm } from './group-parts.js';
import { patch } from './patch.js';
import { isNew, kindLabel } from './state.js';

/* ---------- history tab ---------- */
export function mountHistory(g, body) { g.ui.hist = el('div'); body.appendChild(g.ui.hist); }
export function updateHistory(g) {
  const st = g.state;
  if (g.ui.hist.contains(document.activeElement) && document.activeElement.tagName === 'INPUT') return;
  patch(g.ui.hist, JSON.stringify([st.hist, nowDay(st)]), () => {
    const today = nowDay(st);
    const card = el('section', { class: 'card' },
      el('div', { class: 'card-head' }, screenTitle('다녀온 기록', 'h2'), el('span', { class: 'muted', text: '최근 ' + st.hist.length + '건' })));
    if (!st.hist.length) { card.appendChild(el('p', { class: 'empty', text: '아직 확정한 곳이 없습니다. 뽑고, 좋아요를 모아 확정해 보세요.' })); return card; }
    let day = null, list = null;
    for (const h of st.hist) {
      if (h.d !== day) {
        day = h.d;
        card.appendChild(el('h3', { class: 'day-head', text: dayLabel(h.d) + (h.d === today ? ' · 오늘' : '') }));
        list = card.appendChild(el('ul', { class: 'list' }));
      }
      const li = el('li', null,
        el('span', { class: 'badge' + (h.kind === 'dessert' ? ' brand' : ''), text: kindLabel(h.kind) }),
        el('div', { class: 'grow' }, el('span', { class: 'title', text: h.name }),
          h.changed_from ? el('p', { class: 'memo', text: '뽑을 때는 ‘' + h.changed_from + '’' }) : null));
      if (isNew(h.name) && !h.changed_from && h.spin_id) {
        const b = el('button', { type: 'button', class: 'btn small', 'data-local': true, 'data-fk': 'rn-open-' + h.id, text: '이름 붙이기', onclick: () => {
          const row = el('li', null, renameForm(g, h, '이날 실제로 간 곳의 이름을 적으세요.', () => { row.remove(); li.appendChild(b); b.focus(); }));
          li.after(row);
          b.remove();
          row.querySelector('input').focus();
        } });
        li.appendChild(b);
      }
      list.appendChild(li);
    }
    card.appendChild(downloadLinks(g, 'history', '기록 전체 내려받기:'));
    return card;
  });
}

