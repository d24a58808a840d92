// The list tab: the places of one kind, each with its edit and delete.
import { post } from './api.js';
import { closedOn, closedText, WEEKDAY_LETTERS } from './closed-days.js';
import { add, el, fill } from './dom.js';
import { act, ask, toast } from './feedback.js';
import { nowDay } from './format.js';
import { msgLine, screenTitle } from './forms.js';
import { addCard, bulkCard } from './group-list-add.js';
import { catSuggestions } from './group-list-parts.js';
import { shareCard } from './group-list-share.js';
import { downloadLinks } from './group-parts.js';
import { fetchState, kindTabs } from './group-state.js';
import { quoted } from './josa.js';
import { patch, stale } from './patch.js';
import { isNew, kindLabel } from './state.js';

/* ---------- list tab ---------- */
export function mountList(g, body) {
  const u = g.ui;
  u.kinds = el('div');
  u.list = el('div');
  u.addBox = el('div');
  u.bulk = el('div');
  u.share = el('div');
  add(body, [u.kinds, el('div', { class: 'grid draw' }, u.list, el('div', { class: 'stack' }, u.addBox, u.bulk, u.share))]);
}


export function updateList(g) {
  const u = g.ui, st = g.state;
  patch(u.kinds, g.kind, () => kindTabs(g));
  const rows = st.rests.filter(r => r.kind === g.kind);
  // An entry being edited is not swept away by a poll; the list catches up after saving.
  if (g.editing === null || u.list._kind !== g.kind) {
    g.editing = null;
    u.list._kind = g.kind;
    patch(u.list, JSON.stringify([g.kind, rows, st.can_edit, nowDay(st)]), () => listCard(g, rows));
  }
  patch(u.addBox, JSON.stringify([g.kind, st.can_edit]), () => st.can_edit ? addCard(g) : []);
  patch(u.bulk, JSON.stringify([g.kind, st.can_edit]), () => st.can_edit ? bulkCard(g) : []);
  patch(u.share, JSON.stringify([st.can_edit]), () => shareCard(g));
}

function listCard(g, rows) {
  const st = g.state;
  const real = rows.filter(r => !isNew(r.name));
  const special = rows.filter(r => isNew(r.name));
  const byCat = new Map();
  for (const r of real) {
    const k = r.category || '';
    if (!byCat.has(k)) byCat.set(k, []);
    byCat.get(k).push(r);
  }
  const keys = [...byCat.keys()].sort((a, b) => (a === '') - (b === '') || (a < b ? -1 : a > b ? 1 : 0));
  const card = el('section', { class: 'card', 'aria-label': kindLabel(g.kind) + ' 목록' },
    el('div', { class: 'card-head' }, screenTitle(kindLabel(g.kind) + ' 목록', 'h2'), el('span', { class: 'muted', text: real.length + '곳' })),
    st.can_edit ? null : el('p', { class: 'muted small', text: '이 그룹은 방장만 목록을 바꿀 수 있습니다. 목록은 볼 수만 있습니다.' }));
  if (!real.length) card.appendChild(el('p', { class: 'empty', text: '아직 등록한 곳이 없습니다.' + (st.can_edit ? ' 오른쪽(휴대폰은 아래)에서 추가하거나 파일로 한꺼번에 넣으세요.' : '') }));
  for (const k of keys) {
    card.appendChild(el('h3', { class: 'cat-head', text: k || '카테고리 없음' }));
    card.appendChild(el('ul', { class: 'list' }, byCat.get(k).map(r => restRow(g, r))));
  }
  if (special.length) {
    card.appendChild(el('h3', { class: 'cat-head', text: '기본 후보' }));
    card.appendChild(el('ul', { class: 'list' }, special.map(r => el('li', null,
      el('div', { class: 'grow' }, el('span', { class: 'title', text: r.name }), ' ', el('span', { class: 'badge brand', text: '기본' }),
        el('p', { class: 'memo', text: (st.group.include_new ? '후보에 들어갑니다. ' : '그룹 설정에서 꺼져 있습니다. ') + '뽑히면 다녀온 뒤 실제 이름을 붙일 수 있습니다.' })),
      el('span', { class: 'cnt', text: r.cnt + '회' })))));
  }
  card.appendChild(downloadLinks(g, 'list', '목록 전체(식사·디저트) 내려받기:'));
  return card;
}


function restRow(g, r) {
  const st = g.state;
  const li = el('li', { 'data-id': r.id });
  const view = () => {
    fill(li,
      el('div', { class: 'grow' },
        el('span', { class: 'title', text: r.name }),
        closedOn(r, nowDay(st)) ? [' ', el('span', { class: 'badge warn closed-today', text: '오늘 휴무' })] : null,
        r.memo ? el('p', { class: 'memo', text: r.memo }) : null,
        r.closed && r.closed.length ? el('p', { class: 'memo closed-days', text: '휴무일: ' + closedText(r.closed) }) : null),
      el('span', { class: 'cnt', title: '다녀온 횟수', text: r.cnt + '회' }),
      st.can_edit ? el('div', { class: 'acts' },
        el('button', { type: 'button', class: 'btn small', 'data-fk': 'edit-' + r.id, 'aria-label': r.name + ' 수정', 'data-local': true, text: '수정', onclick: edit }),
        el('button', { type: 'button', class: 'btn small danger', 'data-fk': 'del-' + r.id, 'aria-label': r.name + ' 삭제', text: '삭제', onclick: e => remove(e.currentTarget) })) : null);
  };
  const edit = () => {
    g.editing = r.id;
    const name = el('input', { type: 'text', value: r.name, maxlength: 30, required: true });
    const cat = el('input', { type: 'text', value: r.category, maxlength: 20, list: 'cats-all' });
    const memo = el('input', { type: 'text', value: r.memo, maxlength: 60 });
    const days = dayToggles(r.closed || []);
    // Each field keeps a visible label: its value alone does not say what it is.
    const labelled = (text, input) => el('label', { class: 'mini' }, el('span', { text }), input);
    const msg = msgLine();
    const save = el('button', { type: 'submit', class: 'btn small primary', text: '저장' });
    const cancel = el('button', { type: 'button', class: 'btn small', 'data-local': true, text: '취소', onclick: () => { g.editing = null; view(); li.querySelector('button').focus(); } });
    const form = el('form', { class: 'edit-form', novalidate: true }, labelled('이름', name), labelled('카테고리', cat), labelled('설명', memo), days.wrap,
      el('div', { class: 'row' }, save, cancel), msg,
      el('datalist', { id: 'cats-all' }, catSuggestions(st).map(c => el('option', { value: c }))));
    form.addEventListener('keydown', e => { if (e.key === 'Escape') { e.preventDefault(); cancel.click(); } });
    form.addEventListener('submit', async e => {
      e.preventDefault();
      const ok = await act(save, async () => {
        const res = await post('/api/g/' + g.id + '/edit', { id: r.id, name: name.value, category: cat.value, memo: memo.value });
        const chosen = days.value();
        if (JSON.stringify(chosen) !== JSON.stringify(r.closed || [])) await post('/api/g/' + g.id + '/closed', { id: r.id, days: chosen });
        return res;
      }, msg);
      if (!ok) return;
      g.editing = null;
      toast(quoted(name.value.trim(), '을') + ' 수정했습니다');
      stale(g.ui.list);
      fetchState(g);
    });
    fill(li, form);
    name.focus();
    name.select();
  };
  const remove = async btn => {
    const yes = await ask(quoted(r.name, '을') + ' 목록에서 삭제할까요?', { ok: '삭제', danger: true, detail: '지난 기록은 그대로 남고, 같은 이름을 다시 추가하면 되살아납니다.' });
    if (!yes) return;
    const ok = await act(btn, () => post('/api/g/' + g.id + '/del', { id: r.id }));
    if (!ok) return;
    toast('목록에서 삭제했습니다: ' + r.name);
    fetchState(g);
  };
  view();
  return li;
}

/* The weekdays a place is closed, as seven toggles (Monday first). */
function dayToggles(closed) {
  const on = new Set(closed);
  const buttons = WEEKDAY_LETTERS.map((letter, i) => el('button', {
    type: 'button', class: 'btn small day', 'data-local': true, 'data-day': String(i + 1), 'aria-pressed': String(on.has(i + 1)),
    'aria-label': letter + '요일 휴무', text: letter,
    onclick: e => { const b = e.currentTarget; b.setAttribute('aria-pressed', String(b.getAttribute('aria-pressed') !== 'true')); },
  }));
  const wrap = el('fieldset', { class: 'mini days' }, el('legend', { text: '휴무일' }), el('div', { class: 'row' }, buttons));
  const value = () => buttons.filter(b => b.getAttribute('aria-pressed') === 'true').map(b => Number(b.dataset.day));
  return { wrap, value };
}
