// The statistics tab, loaded on first use.
import { get } from './api.js';
import { barChart, chartCard, drawCharts, hbarChart, tiles } from './charts.js';
import { el, fill } from './dom.js';
import { act, errText } from './feedback.js';
import { weekLabel } from './format.js';
import { emptyNote, screenTitle } from './forms.js';
import { kindLabel, S } from './state.js';

export function mountStats(g, body) {
  const box = el('div');
  const btn = el('button', { type: 'button', class: 'btn small', text: '새로 고침' });
  body.appendChild(el('div', { class: 'row', style: 'margin-bottom:10px' }, screenTitle('그룹 통계', 'h2'), el('span', { class: 'spacer' }), btn));
  body.appendChild(box);
  const load = async () => {
    let failed = null;
    const s = await act(btn, async () => {
      try { return await get('/api/g/' + g.id + '/stats'); }
      catch (e) { failed = e; throw e; }
    });
    if (S.g !== g || !box.isConnected) return;
    if (!s) {
      // Said once in the panel itself (the failed request's toast is the only other word).
      if (!box.childElementCount || box.querySelector('.stats-error')) {
        fill(box, el('section', { class: 'card stats-error' },
          el('p', { class: 'form-msg err', text: '통계를 불러오지 못했습니다. ' + (failed && failed.status === 0 ? '서버에 연결되면 다시 시도하세요.' : errText(failed)) }),
          el('button', { type: 'button', class: 'btn', text: '다시 시도', onclick: load })));
      }
      return;
    }
    const cards = [];
    cards.push(chartCard('주별 확정', '최근 8주', w => s.weeks.some(x => x.n) ? barChart('주별 확정 횟수', s.weeks.map((x, i) => weekLabel(x.w, i, s.weeks.length)), [{ name: '확정', values: s.weeks.map(x => x.n), cls: 'b0' }], w) : emptyNote('아직 확정한 기록이 없습니다.')));
    cards.push(chartCard('자주 간 곳', '확정 횟수', w => s.top.length ? hbarChart('자주 간 곳', s.top.map(t => ({ label: t.name + ' · ' + kindLabel(t.kind), value: t.n })), w) : emptyNote('아직 기록이 없습니다.')));
    cards.push(chartCard('카테고리별', '확정 횟수', w => s.cats.length ? hbarChart('카테고리별 확정', s.cats.map(c => ({ label: c.cat, value: c.n })), w) : emptyNote('아직 기록이 없습니다.')));
    cards.push(chartCard('열심히 투표한 사람', '투표 수', w => s.voters.length ? hbarChart('투표 수', s.voters.map(v => ({ label: v.nick, value: v.n })), w) : emptyNote('아직 투표가 없습니다.')));
    const fairness = fairnessCard(s.fair || []);
    fill(box, tiles([['뽑기', s.spins + '번'], ['확정', s.confirms + '번'], ['확정률', s.rate + '%'], ['구성원', s.members + '명'], ['아직 안 간 곳', s.unvisited + '곳']]),
      el('div', { class: 'grid two' }, cards), fairness);
    drawCharts(box);
  };
  btn.addEventListener('click', load);
  load();
}


// The table stays readable on a phone: the rest of a long list is counted, not drawn.
const FAIR_ROWS = 40;

/* Per place: how often it was drawn (the bar), confirmed and disliked, most drawn first. */
function fairnessCard(rows) {
  const card = el('section', { class: 'card fairness' },
    el('div', { class: 'card-head' }, el('h2', { text: '뽑기의 공평함' }), el('span', { class: 'muted', text: '곳마다 뽑힌 횟수' })));
  const drawn = rows.reduce((n, r) => n + r.drawn, 0);
  if (!drawn) { card.appendChild(emptyNote('아직 뽑은 기록이 없습니다.')); return card; }
  const max = Math.max(1, ...rows.map(r => r.drawn));
  const shown = rows.slice(0, FAIR_ROWS);
  const cell = (tag, text, cls) => el(tag, { class: cls || null, text: String(text) });
  card.appendChild(el('table', { class: 'fair-table' },
    el('caption', { class: 'sr-only', text: '곳마다 뽑힌 횟수, 확정된 횟수, 받은 싫어요 수' }),
    el('thead', null, el('tr', null, cell('th', '곳'), cell('th', '뽑힘', 'bar-head'), cell('th', '확정', 'num'), cell('th', '싫어요', 'num'))),
    el('tbody', null, shown.map(r => el('tr', null,
      el('th', { scope: 'row', class: 'place' }, r.name, el('span', { class: 'muted small', text: ' · ' + kindLabel(r.kind) })),
      el('td', { class: 'bar-cell' },
        el('span', { class: 'fair-bar', 'aria-hidden': 'true', style: 'width:' + (r.drawn ? Math.max(4, Math.round(100 * r.drawn / max)) : 0) + '%' }),
        el('span', { class: 'n', text: String(r.drawn) })),
      cell('td', r.confirmed, 'num'), cell('td', r.disliked, 'num'))))));
  if (rows.length > shown.length) card.appendChild(el('p', { class: 'muted small', text: '그 밖에 ' + (rows.length - shown.length) + '곳' }));
  card.appendChild(el('p', { class: 'help', text: '모든 후보의 확률이 같아도 뽑은 횟수가 적을 때는 들쭉날쭉한 것이 보통입니다. 휴무일이나 최근에 간 곳이라 후보에서 빠진 날이 많은 곳은 덜 뽑힙니다.' }));
  return card;
}
