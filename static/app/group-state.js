// The group screen's shared state: fetching and applying the state, the header, the kind tabs, the tab table.
import { get } from './api.js';
import { Clock } from './clock.js';
import { Delight } from './delight.js';
import { $, clear, el, enc, fill } from './dom.js';
import { announce, errText, toast } from './feedback.js';
import { nowDay, whoAmI } from './format.js';
import { screenTitle } from './forms.js';
import { loadMe, render, route, setTitle } from './nav.js';
import { netButtons, setOnline } from './net.js';
import { confirmedText } from './draw-text.js';
import { rememberOpenDraw } from './open-draw.js';
import { patch } from './patch.js';
import { catKey, KIND_KEY, remember, remembered, S, stopPoll } from './state.js';

/* ---------------------------------------------------------------------
   The group screen's state, S.g (one object while a group is open):
     id            the group's id
     kind          the kind shown ('meal' or 'dessert'), remembered across reloads
     category      the category the draw is limited to ('' for all)
     state         the last applied reply of GET /api/g/<id>/state (see below)
     seq, applied  numbers of the last state request sent and applied; older replies are dropped
     lastSpin      per kind, the id of the spin last shown (null: none), to notice new draws
     shownName     per kind, the name of that spin
     lastName      per kind, the name of the spin before it, to say "the same place again"
     followed      per kind, the id of the last spin whose category the screen switched to
     lastConf      per kind, the id of the confirmed visit last seen (null: none), to celebrate a new one
     anim          true while the stage is spinning (states that come meanwhile are shown when it ends)
     focusResult   the user drew here: focus goes to the result when it lands
     tab           the tab shown: 'draw', 'list', 'history', 'stats' or 'info'
     ui            the tab's DOM parts (head, offline, body, and the tab's own boxes); mounted once per visit;
                   ui.stageSpin is the id of the spin the draw stage shows (undefined before the first state)
     stats         unused slot for the statistics reply (fetched afresh on each visit)
     editing       id of the list entry being edited, or null
     stateKey      the last reply without its `now`, so unchanged polls skip all rendering
   The state reply: group {id, name, code, include_new, exclude_week, resp_threshold, member_edit,
   recent_days, lunch_at, confirm_min_likes}, role, manage, can_edit, kind, category, cats [{name, count}],
   presets, names (the pool), spin {id, name, category, status, ts, up, down, mine, likes, dislikes}
   or null, confirmed (the visit) or null, can_respin, rests [{id, name, kind, category, memo, cnt,
   closed}], hist [{id, kind, name, d, changed_from, spin_id}], members [{nick, role}], now, can_spin,
   attend {going, mine, out, answered}.
   --------------------------------------------------------------------- */


/* The kind and category this browser last showed for the group. */
function shownBefore(id) {
  const k = remembered(KIND_KEY);
  const kind = k === 'meal' || k === 'dessert' ? k : 'meal';
  return { kind, category: remembered(catKey(id, kind)) || '' };
}
const stateUrl = (id, kind, category) => '/api/g/' + id + '/state?kind=' + enc(kind) + (category ? '&category=' + enc(category) : '');

/* The group's state asked for at start, beside /api/me, for the kind and category
   last shown here: the draw screen then waits for one round trip, not two. */
export function prefetchState(id) {
  const { kind, category } = shownBefore(id);
  const url = stateUrl(id, kind, category);
  const sent = performance.now();
  const reply = get(url);
  reply.catch(() => {});   // looked at (or dropped) by the first fetchState
  S.early = { url, sent, reply };
}

export function groupCtx(id) {
  if (!S.g || S.g.id !== id) {
    const { kind, category } = shownBefore(id);
    S.g = { id, kind: S.me.kinds && Object.hasOwn(S.me.kinds, kind) ? kind : 'meal', category, state: null, seq: 0, applied: 0,
      lastSpin: {}, shownName: {}, lastName: {}, followed: {}, lastConf: {}, anim: false, focusResult: false, tab: 'draw', ui: null, stats: null,
      editing: null, stateKey: '' };
  }
  return S.g;
}

export function renderHead(g, info) {
  const st = g.state;
  const name = st ? st.group.name : (info ? info.name : '그룹');
  const code = st ? st.group.code : (info ? info.code : '');
  const mine = S.me.groups.find(x => x.id === g.id);
  setTitle(name);
  const role = st ? (st.role === 'owner' ? '방장' : st.manage ? '관리자' : '구성원') : '';
  patch(g.ui.head, JSON.stringify([name, code, role, mine && mine.nick]), () => [
    el('a', { class: 'back', href: '#/', 'aria-label': '내 그룹으로', title: '내 그룹으로', text: '‹' }),
    el('div', { class: 'titles' }, screenTitle(name),
      mine || role ? el('p', { class: 'meta muted', text: '나: ' + whoAmI(mine ? mine.nick : '', role) }) : null),
    code ? el('a', { class: 'badge brand', href: '#/g/' + g.id + '/info', title: '동료 초대하기', text: '코드 ' + code }) : null,
  ]);
}

/* Fetches the group's state for the selected kind and category. Replies that come
   back after a newer request, or for a selection no longer shown, are dropped.
   A poll (or a quiet refresh) that fails shows the offline banner, not a toast. */
export async function fetchState(g, opts = {}) {
  const seq = ++g.seq;
  const kind = g.kind, category = g.category;
  let st, sent;
  try {
    const url = stateUrl(g.id, kind, category), early = S.early;
    S.early = null;
    if (early && early.url === url) { sent = early.sent; st = await early.reply; }
    else { sent = performance.now(); st = await get(url); }
  } catch (e) {
    if (S.g !== g) return false;
    if (e.status === 403) { groupGone(g, e.message); return false; }
    if (opts.poll || opts.quiet || (g.state && e.status === 0)) setOnline(g, false);
    else if (!g.state && g.ui) fill(g.ui.body, el('div', { class: 'card' }, el('p', { class: 'form-msg err', text: errText(e) }),
      el('button', { type: 'button', class: 'btn', 'data-local': true, text: '다시 시도', onclick: () => render() })));
    else toast(errText(e), 'err');
    return false;
  }
  Clock.learn(st.now, sent, performance.now());
  if (S.g !== g || seq < g.applied || st.kind !== g.kind || st.category !== g.category) return false;
  g.applied = seq;
  setOnline(g, true);
  if (followDrawCategory(g, st)) return fetchState(g, opts);
  applyState(g, st);
  return true;
}

/* A screen showing another category switches to a new draw's, to spin over and count
   the pool it was drawn from; once per draw, so a later choice stays. */
function followDrawCategory(g, st) {
  const spin = st.spin;
  if (!spin || g.followed[st.kind] === spin.id) return false;
  g.followed[st.kind] = spin.id;
  // A screen just opened keeps the category it remembers: the draw's own pool comes
  // with the state (draw_names), so no second request is needed to describe it.
  if (!g.state) return false;
  if ((spin.category || '') === g.category) return false;
  g.category = spin.category || '';
  return true;
}


function groupGone(g, message) {
  stopPoll();
  S.g = null;
  loadMe().catch(() => {});
  fill($('#main'), el('div', { class: 'narrow' }, el('section', { class: 'card notice' },
    screenTitle('이 그룹을 볼 수 없습니다', 'h1'),
    el('p', { class: 'form-msg err', text: message }),
    el('p', { class: 'muted', text: '그룹에서 나갔거나 그룹이 지워졌을 수 있습니다. 공유코드가 있으면 다시 참여할 수 있습니다.' }),
    el('a', { class: 'btn primary', href: '#/', text: '첫 화면으로' }))));
}

function applyState(g, st) {
  // Polls mostly bring the same state again: then nothing is redrawn.
  const key = JSON.stringify(Object.assign({}, st, { now: nowDay(st) }));
  const same = key === g.stateKey;
  g.stateKey = key;
  const before = g.lastSpin[st.kind];
  const spinId = st.spin ? st.spin.id : null;
  // A draw is new when it differs from the one seen before (other tabs say so in a toast).
  const fresh = spinId !== null && before !== undefined && spinId !== before;
  if (spinId !== before) {
    g.lastName[st.kind] = before === undefined ? undefined : g.shownName[st.kind];
    g.shownName[st.kind] = st.spin ? st.spin.name : undefined;
  }
  g.lastSpin[st.kind] = spinId;
  g.state = st;
  const confId = st.confirmed ? st.confirmed.id : null;
  const confBefore = g.lastConf[st.kind];
  g.lastConf[st.kind] = confId;
  rememberOpenDraw(g, st);
  const r = route();
  if (r.name !== 'group' || r.id !== g.id) return;   // a late reply after leaving the screen
  // Every screen that sees a confirmation arrive celebrates it, not only the confirmer's.
  if (confId !== null && confBefore !== undefined && confBefore !== confId) celebrate(g, st);
  if (same && !fresh) return;
  if (g.ui) renderHead(g);
  if (!g.ui || !g.ui.mounted) return;
  if (g.anim) return;                // the spin's end shows the latest state
  if (fresh && g.tab !== 'draw') toast('새로 뽑혔습니다: ' + st.spin.name);
  updateTab(g);
}

function celebrate(g, st) {
  Delight.confirmed();
  if (g.confirmedHere === st.confirmed.spin_id) return;   // the confirmer has said so already
  const msg = confirmedText(st.kind, st.confirmed.name);
  toast(msg);
  announce(msg);
}


/* The tabs by name, each {mount(g, body), update(g)}, or {load()} that resolves to those
   two once the tab's module has come: the group screen fills this in (the tabs sit above
   this module). Until a tab is mounted, states are kept but not shown. */
export const TABS = {};

export function mountTab(g) {
  const ui = g.ui, body = ui.body, tab = TABS[g.tab];
  clear(body);
  if (!tab.mount) {
    // Mounted when its module has come, unless the screen moved on meanwhile.
    tab.load().then(parts => { Object.assign(tab, parts); if (S.g === g && g.ui === ui) mountTab(g); },
      e => { if (g.ui === ui) fill(body, el('p', { class: 'form-msg err', text: errText(e) })); });
    return;
  }
  ui.mounted = true;
  tab.mount(g, body);
  updateTab(g);
  if (S.offline) netButtons(body);
}
export function updateTab(g) { const tab = TABS[g.tab]; if (tab.update) tab.update(g); }

export function kindTabs(g) {
  const box = el('div', { class: 'seg-ctl kind-tabs', role: 'tablist', 'aria-label': '종류' });
  const codes = Object.keys(S.me.kinds);
  for (const code of codes) {
    box.appendChild(el('button', {
      type: 'button', role: 'tab', 'data-local': true, 'aria-selected': String(g.kind === code), tabindex: g.kind === code ? '0' : '-1',
      'data-fk': 'kind-' + code, text: S.me.kinds[code], onclick: () => setKind(g, code),
    }));
  }
  box.addEventListener('keydown', e => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    const i = codes.indexOf(g.kind), j = (i + (e.key === 'ArrowRight' ? 1 : codes.length - 1)) % codes.length;
    e.preventDefault();
    setKind(g, codes[j]);
    const now = g.ui.kinds && g.ui.kinds.querySelector('[aria-selected="true"]');
    if (now) now.focus();
  });
  return box;
}
function setKind(g, code) {
  if (g.kind === code) return;
  g.kind = code;
  remember(KIND_KEY, code);
  g.category = remembered(catKey(g.id, code)) || '';
  g.editing = null;
  if (g.ui.kinds) patch(g.ui.kinds, code, () => kindTabs(g));
  fetchState(g);
}
