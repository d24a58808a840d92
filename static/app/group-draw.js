// The draw tab: the stage, its tools, the result, votes and actions, and the offer to confirm an earlier draw.
import { loadModule, post } from './api.js';
import { Clock } from './clock.js';
import { Delight } from './delight.js';
import { $, add, el } from './dom.js';
import { categoryOptions, confirmedText, confirmReady, detailLine, drawHint, drawnClaim, drawnPool, filterNote, votersLine } from './draw-text.js';
import { announce, copyButton, errText, toast } from './feedback.js';
import { dayWord, nowDay, timeLabel } from './format.js';
import { confirmSpin, doSpin, drawAction, vote } from './group-actions.js';
import { closedToday, poolCard, recentCard, todayCard } from './group-draw-cards.js';
import { fetchState, kindTabs, updateTab } from './group-state.js';
import { icon, ICON_DOWN, ICON_MUTE, ICON_SOUND, ICON_UP } from './icons.js';
import { quoted } from './josa.js';
import { reducedMotion, SPIN_MIN_LEFT_MS, SPIN_MS } from './motion.js';
import { earlierOpenDraw, openDrawKey } from './open-draw.js';
import { patch, stale } from './patch.js';
import { shareText } from './share.js';
import { Stage } from './stage.js';
import { catKey, forget, kindLabel, remember, S } from './state.js';

/* ---------- draw tab ---------- */

export function mountDraw(g, body) {
  const u = g.ui;
  u.kinds = el('div');
  u.tools = el('div', { class: 'tools' });
  u.stageHost = el('div', { class: 'stage' });
  u.result = el('div', { class: 'result', id: 'draw-result', tabindex: '-1' });
  u.offer = el('div');
  u.votes = el('div', { class: 'votes' });
  u.voters = el('div', { class: 'voters small' });
  u.attend = el('div');
  u.actions = el('div', { class: 'actions' });
  u.hint = el('p', { class: 'hint muted' });
  u.filterNote = el('p', { class: 'filter-note muted small', hidden: true });
  u.redraw = el('p', { class: 'redraw-note muted', hidden: true, text: '다시 뽑아도 방금 나온 곳이 또 나올 수 있습니다. 모든 후보의 확률이 같습니다.' });
  u.today = el('div');
  u.pool = el('div');
  u.recent = el('div');
  u.stage = new Stage(u.stageHost, S.me.view);
  add(body, [u.kinds, el('div', { class: 'grid draw' },
    el('section', { class: 'card draw-card', 'aria-label': '오늘의 뽑기' }, u.tools, u.stageHost, u.result, u.offer,
      el('div', { class: 'draw-bar', id: 'draw-bar' }, u.votes, u.actions), u.voters, u.hint, u.filterNote, u.redraw, u.attend),
    el('div', { class: 'stack' }, u.today, u.pool, u.recent))]);
}

function drawTools(g) {
  const st = g.state;
  const sel = el('select', { id: 'cat-filter', 'data-fk': 'cat' },
    categoryOptions(st).map(([v, label]) => el('option', { value: v, selected: v === g.category, text: label })));
  sel.addEventListener('change', () => { g.category = sel.value; remember(catKey(g.id, g.kind), sel.value); fetchState(g); });
  const view = S.me.view === 'roulette' ? 'roulette' : 'slot';
  const sw = el('div', { class: 'seg-ctl', role: 'radiogroup', 'aria-label': '보기 방식' },
    [['slot', '슬롯머신'], ['roulette', '룰렛']].map(([v, label]) => el('label', null,
      el('input', { type: 'radio', name: 'view', value: v, checked: v === view, 'data-fk': 'view-' + v,
        onchange: () => setView(g, v) }), label)));
  const on = Delight.soundOn();
  const sound = el('button', { type: 'button', class: 'btn sound', 'data-local': true, 'aria-pressed': String(on), 'data-fk': 'sound',
    title: on ? '소리 끄기' : '소리 켜기' }, icon(on ? ICON_SOUND : ICON_MUTE), el('span', { class: 'sr-only', text: '소리' }));
  sound.addEventListener('click', () => {
    Delight.setSound(!Delight.soundOn());
    stale(g.ui.tools);
    patch(g.ui.tools, toolsKey(g), () => drawTools(g));
    announce(Delight.soundOn() ? '소리를 켰습니다' : '소리를 껐습니다');
  });
  return [el('label', { class: 'sr-only', for: 'cat-filter', text: '카테고리' }), sel, sw, sound];
}
const toolsKey = g => JSON.stringify([g.state.cats, g.state.presets, g.category, S.me.view, Delight.soundOn()]);

async function setView(g, view) {
  S.me.view = view;
  g.ui.stage.setView(view);
  try { await post('/api/view', { view }); }
  catch (e) { toast(errText(e), 'err'); }
}

/* Shows the draw tab for the latest state. A draw the stage has not shown yet spins
   when its landing moment still lies ahead (also on a screen opened or switched to
   during the spin, which starts part-way); otherwise it is shown at rest. */
export async function updateDraw(g) {
  const u = g.ui, st = g.state;
  patch(u.kinds, g.kind, () => kindTabs(g));
  patch(u.tools, toolsKey(g), () => drawTools(g));
  const spin = st.spin;
  const endAt = spin ? landingAt(spin) : 0;
  const unseen = !!spin && u.stageSpin !== spin.id;
  // The reel shows what the draw was drawn from, not what the filter would draw from next.
  const pool = drawnPool(st);
  if (unseen && endAt - performance.now() > SPIN_MIN_LEFT_MS && pool.includes(spin.name)) {
    u.stageSpin = spin.id;
    g.anim = true;
    drawParts(g, true);
    Delight.start();
    try { await u.stage.spin(pool, spin.name, endAt, spin.id); }
    finally { g.anim = false; }
    if (S.g !== g) return;
    if (g.ui !== u) {                 // another tab was opened meanwhile: show it with the latest state
      if (g.ui && g.ui.mounted) updateTab(g);
      return;
    }
    announce(kindLabel(st.kind) + ' 뽑기 결과: ' + spin.name);
    Delight.landed();
    if (g.state.spin && g.state.spin.id === spin.id) {
      drawParts(g, false, true);
      landedFocus(g);
    }
    updateDraw(g);                    // polls during the spin may have brought newer votes or a newer draw
    return;
  }
  // A draw that came while this screen looked away (or after its landing moment) appears at rest.
  const late = unseen && u.stageSpin !== undefined;
  u.stageSpin = spin ? spin.id : null;
  u.stage.render(spin ? pool : st.names, spin ? spin.name : null);
  drawParts(g, false, late);
  if (late) announce(kindLabel(st.kind) + ' 뽑기 결과: ' + spin.name);
}

/* After a draw lands, the result gets the focus when this user drew, or when focus
   was lost with the button that went away; it is scrolled into view above the action bar. */
function landedFocus(g) {
  const u = g.ui, a = document.activeElement;
  const lost = !a || a === document.body || a === $('#main') || (u.actions.contains(a) && !a.dataset.fk) || a === u.actions;
  if (g.focusResult || lost) u.result.focus({ preventScroll: true });
  g.focusResult = false;
  // On phones the action bar sticks to the bottom: the result must clear it, and the header above.
  const bar = u.actions.closest('.draw-bar');
  const sticky = getComputedStyle(bar).position === 'sticky';
  u.result.style.scrollMarginBottom = (sticky ? bar.getBoundingClientRect().height + 8 : 8) + 'px';
  const r = u.result.getBoundingClientRect();
  const barTop = sticky ? Math.min(bar.getBoundingClientRect().top, innerHeight) : innerHeight;
  if (r.top < 56 || r.bottom > barTop) u.result.scrollIntoView({ block: 'nearest', behavior: reducedMotion.matches ? 'auto' : 'smooth' });
}

function drawParts(g, spinning, landed) {
  const u = g.ui, st = g.state, spin = st.spin, conf = st.confirmed;
  const open = !!spin && spin.status === 'open';
  const again = open && g.lastName[st.kind] === spin.name;

  u.result.dataset.spinId = spinning || !spin ? '' : String(spin.id);
  patch(u.result, JSON.stringify([spinning, spin, conf && [conf.id, conf.name, conf.changed_from], drawnPool(st).length, again,
    spin && detailLine(st, spin.name, st.kind, spin.category), conf && detailLine(st, conf.name, conf.kind, '')]), () => {
    if (spinning) return [el('p', { class: 'kicker', text: '두구두구…' }), el('div', { class: 'name none', text: '뽑는 중' })];
    if (conf) {
      const detail = detailLine(st, conf.name, conf.kind, '');
      return [
        el('p', { class: 'kicker', text: '오늘의 ' + kindLabel(st.kind) + ' · 확정' }),
        el('div', { class: 'name win' + (landed ? ' pop' : ''), text: conf.name }),
        detail ? el('p', { class: 'detail', text: detail }) : null,
        conf.changed_from ? el('p', { class: 'sub', text: quoted(conf.changed_from, '로') + ' 뽑혀 찾아간 곳' }) : null];
    }
    if (spin) {
      const detail = detailLine(st, spin.name, st.kind, spin.category);
      const n = drawnPool(st).length;
      const fair = drawnClaim(spin.category, n);
      return [
        el('p', { class: 'kicker', text: '오늘 뽑힌 곳 · ' + kindLabel(st.kind) + (timeLabel(spin.ts) ? ' · ' + timeLabel(spin.ts) + '에 뽑음' : '') }),
        el('div', { class: 'name win' + (landed ? ' pop' : ''), text: spin.name }),
        detail ? el('p', { class: 'detail', text: detail }) : null,
        el('p', { class: 'fair', 'data-pool': String(n), text: again ? '방금과 같은 곳이 다시 뽑혔습니다. ' + fair : fair })];
    }
    return [el('p', { class: 'kicker', text: '오늘의 ' + kindLabel(st.kind) }), el('div', { class: 'name none', text: '아직 뽑지 않았습니다' })];
  });

  patch(u.votes, JSON.stringify([spinning, open && !conf ? [spin.id, spin.up, spin.down, spin.mine] : null]), () => {
    if (spinning || !open || conf) return [];
    const voted = spin.mine !== 0;
    // After voting the buttons stay focusable (aria-disabled), so the keyboard stays where it was.
    const vb = (value, cls, label, n, d) => el('button', {
      type: 'button', class: 'btn vote ' + cls, 'aria-pressed': String(spin.mine === value), 'aria-disabled': voted ? 'true' : null,
      'data-fk': 'vote' + value,
      title: voted ? (spin.mine === value ? '내가 누른 표입니다 (투표는 바꿀 수 없습니다)' : '이미 투표했습니다') : label,
      onclick: e => { if (!voted) vote(g, e.currentTarget, spin.id, value); else announce('이미 투표했습니다. 투표는 바꿀 수 없습니다'); },
    }, icon(d), el('span', { text: label }), ' ', el('span', { class: 'n', text: n }));
    return [vb(1, 'up', '좋아요', spin.up, ICON_UP), vb(-1, 'down', '싫어요', spin.down, ICON_DOWN)];
  });

  const named = !spinning && open && !conf ? [spin.likes || [], spin.dislikes || []] : [[], []];
  patch(u.voters, JSON.stringify(named), () => [
    named[0].length ? el('p', { class: 'voters-up', text: votersLine(named[0], '좋아요') }) : null,
    named[1].length ? el('p', { class: 'voters-down', text: votersLine(named[1], '싫어요') }) : null]);
  patch(u.attend, JSON.stringify([!!attendView, st.attend || null]), () => attendView ? attendView.attendParts(g) : loadAttend(g));

  const earlier = spinning ? null : earlierOpenDraw(g, st);
  patch(u.offer, JSON.stringify(earlier), () => earlier ? offerCard(g, earlier) : []);

  const ready = confirmReady(st);
  patch(u.actions, JSON.stringify([spinning, st.can_spin, st.can_respin, ready, spin && spin.id, spin && spin.name, conf && conf.id]), () => {
    if (spinning) return [el('button', { type: 'button', class: 'btn primary big', disabled: true, 'aria-busy': 'true', text: '뽑는 중…' })];
    const out = [];
    if (conf) {
      const share = copyButton(() => shareText(g, conf), '결과 공유', '단체방에 보낼 결과를 복사했습니다');
      share.className = 'btn big';
      share.dataset.fk = 'share';
      out.push(share);
    }
    if (ready) {
      out.push(el('button', { type: 'button', class: 'btn good big', 'data-fk': 'confirm', text: quoted(spin.name, '로') + ' 확정하기', onclick: e => confirmSpin(g, e.currentTarget, spin) }));
    }
    if (st.can_respin) {
      out.push(el('button', { type: 'button', class: 'btn big' + (out.length ? '' : ' primary'), 'data-fk': 'spin', text: '다시 뽑기', onclick: e => doSpin(g, e.currentTarget) }));
    } else if (st.can_spin) {
      out.push(el('button', { type: 'button', class: 'btn primary big', 'data-fk': 'spin', text: '뽑기', onclick: e => doSpin(g, e.currentTarget) }));
    }
    return out;
  });

  u.hint.textContent = spinning ? '' : drawHint(st, g.category);
  u.filterNote.textContent = spinning ? '' : filterNote(st, g.category);
  u.filterNote.hidden = !u.filterNote.textContent;
  u.redraw.hidden = spinning || !st.can_respin;

  patch(u.today, JSON.stringify([conf, st.kind, conf && detailLine(st, conf.name, conf.kind, '')]), () => conf ? todayCard(g, conf) : []);
  patch(u.pool, JSON.stringify([st.names, st.group.exclude_week, st.group.include_new, st.group.recent_days, closedToday(st), g.category, !!(st.spin && !st.confirmed)]), () => poolCard(g));
  patch(u.recent, JSON.stringify([st.hist.slice(0, 5), st.members.length, nowDay(st)]), () => recentCard(g));
}


// Loads in the background.
let attendView = null;
function loadAttend(g) {
  loadModule(import('./group-attend.js'), ['group-attend']).then(m => {
    attendView = m;
    if (S.g === g && g.ui && g.ui.attend && g.ui.attend.isConnected) patch(g.ui.attend, JSON.stringify([true, g.state.attend || null]), () => m.attendParts(g));
  }, () => { /* shown at the next visit */ });
  return [];
}

/* When must this draw come to rest here (performance.now() time)? Every screen
   answers the same: SPIN_MS after the server drew it, on the server's clock. */
function landingAt(spin) {
  const at = Clock.local(spin.ts);
  return at === null ? performance.now() + SPIN_MS : at + SPIN_MS;
}

function offerCard(g, o) {
  const st = g.state;
  const when = dayWord(o.d, nowDay(st));
  const yes = el('button', { type: 'button', class: 'btn good', 'data-fk': 'offer-confirm', text: quoted(o.name, '') + ' 오늘 간 곳으로 확정' });
  const no = el('button', { type: 'button', class: 'btn', 'data-local': true, 'data-fk': 'offer-drop', text: '그냥 두기' });
  yes.addEventListener('click', async () => {
    const ok = await drawAction(g, yes, 'confirm', { spin_id: o.id });
    forget(openDrawKey(g, st.kind));
    if (ok) {
      toast(confirmedText(st.kind, o.name));
      g.confirmedHere = o.id;
    }
    stale(g.ui.offer);
    await fetchState(g);
  });
  no.addEventListener('click', () => {
    forget(openDrawKey(g, st.kind));
    stale(g.ui.offer);
    drawParts(g, false);
    announce('확정하지 않고 두었습니다');
  });
  return el('section', { class: 'offer', 'aria-label': '확정하지 않은 뽑기' },
    el('p', { class: 'offer-t', text: when + ' 뽑은 ' + quoted(o.name, '이') + ' 아직 확정하지 않았습니다. 좋아요가 더 많았습니다 (좋아요 ' + o.up + ' · 싫어요 ' + o.down + ').' }),
    el('p', { class: 'small muted', text: '지금 확정하면 ' + when + '이 아니라 오늘 간 곳으로 기록에 남습니다.' }),
    el('div', { class: 'row' }, yes, no));
}
