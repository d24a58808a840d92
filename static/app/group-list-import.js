// An import shown before it is made: the file's or the pasted text's first rows,
// which column becomes name, kind, category and memo, the first row skipped when it
// is a header; then the import of exactly that, and the way to take it back.
import { post } from './api.js';
import { el, fill } from './dom.js';
import { act, say } from './feedback.js';
import { fetchState } from './group-state.js';
import { importReport } from './import-text.js';
import { kindLabel } from './state.js';

const ROLES = [['name', '이름'], ['kind', '구분'], ['category', '카테고리'], ['memo', '설명']];
// "auto": every row read by the server's own rules, which find the kind word
// wherever it stands; else the four columns chosen.
// The closed days (a 휴무일 column of the list download) are carried as the server found them.
const columnsText = (c, auto) => auto ? 'auto' : [c.name, c.kind, c.category, c.memo].concat(c.closed >= 0 ? [c.closed] : []).join(',');

/* The preview for one source. source.request(extra) sends the import (or, with
   preview set, asks what it would do) with the given steering; defaultKind is the
   kind of rows that name none; msg is the source form's message line, where the
   report and its undo end up; box is where the preview is shown. */
export async function showPreview(g, source, btn, msg, box) {
  const p = await act(btn, () => source.request({ preview: true }), msg);
  if (!p) return;
  render(g, source, p, msg, box);
}

function render(g, source, p, msg, box) {
  if (!p.rows.length) { fill(box); say(msg, '읽을 식당이 없습니다. 양식을 확인하세요', 'err'); return; }
  const width = p.width;
  const colName = i => '열 ' + (i + 1) + (p.header && p.rows[0][i] ? ' (' + p.rows[0][i] + ')' : '');
  const choice = { ...p.columns };
  let skip = p.skip_first, auto = p.auto;
  const again = async focusKey => {
    const q = await act(null, () => source.request({ preview: true, columns: columnsText(choice, auto), skip_first: skip }), msg);
    if (!q) return;
    render(g, source, q, msg, box);
    const back = box.querySelector('[data-fk="' + focusKey + '"]');
    if (back) back.focus();
  };
  const selects = ROLES.map(([role, label]) => {
    const none = role === 'kind' ? '없음 (모두 ' + kindLabel(source.defaultKind) + ')' : '없음';
    const opts = [['auto', '자동 (줄마다 알아서)']].concat(role === 'name' ? [] : [[-1, none]], [...Array(width).keys()].map(i => [i, colName(i)]));
    const sel = el('select', { id: 'imp-' + role, 'data-fk': 'imp-' + role },
      opts.map(([v, t]) => el('option', { value: String(v), selected: auto ? v === 'auto' : v === choice[role], text: t })));
    sel.addEventListener('change', () => {
      auto = sel.value === 'auto';
      if (!auto) choice[role] = Number(sel.value);
      again('imp-' + role);
    });
    return el('label', { class: 'mini' }, el('span', { text: label }), sel);
  });
  const skipBox = el('input', { type: 'checkbox', id: 'imp-skip', 'data-fk': 'imp-skip', checked: skip });
  skipBox.addEventListener('change', () => { skip = skipBox.checked; again('imp-skip'); });
  const table = el('div', { class: 'table-wrap' }, el('table', { class: 'import-rows' },
    el('thead', null, el('tr', null, el('th', { scope: 'col', text: '줄' }), [...Array(width).keys()].map(i => el('th', { scope: 'col', text: '열 ' + (i + 1) })))),
    el('tbody', null, p.rows.map((r, n) => el('tr', { class: n === 0 && skip ? 'is-header' : null },
      el('th', { scope: 'row', text: n === 0 && skip ? '머리글' : String(n + 1) }),
      [...Array(width).keys()].map(i => el('td', { text: r[i] || '' })))))));
  const items = p.items.map(it => el('li', null, el('span', { class: 'title', text: it.name }),
    el('span', { class: 'muted small', text: [kindLabel(it.kind || source.defaultKind), it.category, it.memo].filter(Boolean).join(' · ') })));
  const more = p.count - p.items.length;
  const go = el('button', { type: 'button', class: 'btn primary', 'data-fk': 'imp-go', disabled: !p.count, text: p.count + '곳 가져오기' });
  const cancel = el('button', { type: 'button', class: 'btn', 'data-local': true, text: '취소', onclick: () => fill(box) });
  go.addEventListener('click', () => run(g, source, { columns: columnsText(choice, auto), skip_first: skip }, p, go, msg, box));
  fill(box, el('section', { class: 'import-preview', id: 'import-preview', 'aria-label': '가져오기 미리 보기' },
    el('h3', { text: '가져오기 전에 확인하세요' }),
    el('p', { class: 'muted small', text: (source.label ? source.label + ': ' : '') + '모두 ' + p.total + '줄 가운데 처음 ' + p.rows.length + '줄입니다.' +
      (p.header ? ' 첫 줄은 머리글로 보입니다.' : '') }),
    table,
    el('label', { class: 'check' }, skipBox, el('span', { text: '첫 줄은 머리글이라 건너뛰기' })),
    el('div', { class: 'row fill import-map' }, selects),
    auto ? el('p', { class: 'help', text: '첫 줄이 머리글이 아니어서 줄마다 구분, 카테고리, 설명을 알아서 읽습니다. 열을 고르면 모든 줄을 그 열대로 읽습니다.' }) : null,
    el('p', { class: 'label', text: '이렇게 들어갑니다' }),
    items.length ? el('ul', { class: 'list import-items' }, items) : el('p', { class: 'empty', text: '이 열 선택으로는 가져올 곳이 없습니다.' }),
    more > 0 ? el('p', { class: 'muted small', text: '그 밖에 ' + more + '곳이 더 들어갑니다.' }) : null,
    el('div', { class: 'row' }, go, cancel)));
}

/* The import of exactly what the preview showed, its report, and the undo of it. */
async function run(g, source, steer, p, btn, msg, box) {
  const before = g.state.rests.slice();
  const res = await act(btn, () => source.request(steer), msg);
  if (!res) return;
  fill(box);
  source.done();
  await fetchState(g);
  // The rows the report can name are those the preview held, when it held them all.
  const items = p.count === p.items.length ? p.items.map(it => ({ name: it.name, kind: it.kind || null })) : null;
  say(msg, (source.label ? source.label + ': ' : '') + importReport(res, before, g.state.rests, items, source.defaultKind), 'ok');
  if (!res.added) return;
  const undo = el('button', { type: 'button', class: 'btn small', 'data-fk': 'imp-undo', text: '방금 가져온 ' + res.added + '곳 되돌리기' });
  undo.addEventListener('click', async () => {
    const r = await act(undo, () => post('/api/g/' + g.id + '/undo_import', { ids: res.ids }), msg);
    if (!r) return;
    undo.remove();
    say(msg, '되돌렸습니다: 방금 가져온 ' + r.removed + '곳을 목록에서 뺐습니다.', 'ok');
    fetchState(g);
  });
  msg.after(undo);
}
