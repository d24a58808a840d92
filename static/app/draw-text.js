// The draw's words and picks that need no page: detail lines, category menu, pool claims, hints, race reasons.
import { quoted } from './josa.js';
import { isNew, kindLabel } from './state.js';

/* The category menu offers only categories that have places of this kind,
   presets first in their order; a category chosen before stays while it is shown. */
export function categoryOptions(st) {
  const counts = new Map(st.cats.map(c => [c.name, c.count]));
  const opts = [['', '모든 카테고리']];
  for (const p of st.presets) if (counts.get(p)) opts.push([p, p + ' (' + counts.get(p) + ')']);
  for (const c of st.cats) if (!st.presets.includes(c.name) && c.count) opts.push([c.name, c.name + ' (' + c.count + ')']);
  if (st.category && !opts.some(o => o[0] === st.category)) opts.push([st.category, st.category + ' (0)']);
  return opts;
}

/* The list entry behind a drawn or confirmed name, for its category and memo. */
export function restFor(st, name, kind) { return st.rests.find(r => r.name === name && r.kind === kind) || null; }
export function detailLine(st, name, kind, spinCategory) {
  const r = restFor(st, name, kind);
  const cat = (r && r.category) || spinCategory || '';
  return [cat, r && !isNew(name) ? r.memo : ''].filter(Boolean).join(' · ');
}

/* What a person saw of the draw when they pressed a button. */
export function drawSeen(st) {
  const spin = st && st.spin;
  return { kind: st ? st.kind : '', spin: spin ? spin.id : null, status: spin ? spin.status : null, mine: spin ? spin.mine : 0,
    conf: st && st.confirmed ? st.confirmed.id : null };
}
/* After a refused draw action: when the refusal came from someone else acting first,
   the words for what happened, else null. The state has just been fetched again. */
export function raceReason(action, seen, st) {
  if (!st || st.kind !== seen.kind) return null;
  if (st.confirmed && st.confirmed.id !== seen.conf) return '방금 다른 분이 먼저 확정했습니다';
  const spin = st.spin;
  if (spin && spin.id !== seen.spin) return action === 'spin' ? '방금 다른 분이 먼저 뽑았습니다' : '방금 다른 분이 다시 뽑았습니다';
  if (action === 'vote' && spin && seen.mine === 0 && spin.mine !== 0) return '다른 창에서 이미 투표했습니다';
  if (spin && spin.status !== seen.status && spin.status === 'confirmed') return '방금 다른 분이 먼저 확정했습니다';
  return null;
}

/* The names today's draw was drawn from: its own category's pool, whatever the
   filter shows (the filter only prepares the next draw). An older server sends
   no draw_names: the shown pool is all there is then. */
export function drawnPool(st) { return st.draw_names || st.names; }

/* The names the next draw would be drawn from under the filter. The state
   appends today's draw to its names when the filter's pool lacks it (so that
   the reel can always land on it); the next draw would not hold it then. */
export function nextPool(st, category) {
  const spin = st.spin;
  if (!spin) return st.names;
  const r = restFor(st, spin.name, st.kind);
  const inPool = !category || (r && r.category === category && !isNew(spin.name));
  if (inPool) return st.names;
  const at = st.names.lastIndexOf(spin.name);
  return at < 0 ? st.names : st.names.filter((_, i) => i !== at);
}

/* With a draw on the screen and a filter that differs from the draw's category:
   what the filter does, so that nobody reads its count as the draw's. */
export function filterNote(st, category) {
  const spin = st.spin;
  if (!spin || st.confirmed || (spin.category || '') === (category || '')) return '';
  const which = category ? quoted(category, '') + ' 카테고리의 후보 ' : '모든 카테고리의 후보 ';
  return '고른 카테고리는 다음 뽑기에 씁니다: ' + which + nextPool(st, category).length + '곳. 지금 뽑힌 곳은 ' +
    (spin.category ? quoted(spin.category, '') + ' 카테고리에서' : '모든 카테고리에서') + ' 뽑았습니다.';
}

/* The one wording of a confirmation, for whoever confirmed and for everybody
   who sees it arrive: "오늘의 식사를 ‘교동짬뽕’으로 확정했습니다". */
export function confirmedText(kind, name) {
  return '오늘의 ' + kindLabel(kind) + '를 ' + quoted(name, '로') + ' 확정했습니다';
}

/* What a landed draw says of its pool: "‘한식’ 카테고리의 후보 12곳 중에서 뽑았습니다. …" */
export function drawnClaim(category, n) {
  return (category ? quoted(category, '') + ' 카테고리의 ' : '') + '후보 ' + n + '곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.';
}

/* The line under the draw for a state at rest: what can be done next, and what it takes. */
export function drawHint(st, category) {
  const spin = st.spin, conf = st.confirmed, thr = st.group.resp_threshold;
  if (conf) return '오늘의 ' + kindLabel(st.kind) + ' 확정! 내일 다시 뽑을 수 있습니다.';
  if (!spin) return st.names.length ? (category ? quoted(category, '') + ' 카테고리의 ' : '') + '후보 ' + st.names.length + '곳 가운데 한 곳을 뽑습니다. 모든 후보의 확률이 같습니다.' : '뽑을 후보가 없습니다. ‘목록’에서 식당을 먼저 등록하세요.';
  if (spin.status !== 'open') return '';
  const parts = [];
  const wanted = likesWanted(st);
  if (spin.up > spin.down && spin.up < wanted) parts.push('좋아요가 ' + wanted + '개 이상이어야 확정할 수 있습니다 (지금 ' + spin.up + '개).');
  else if (spin.up > spin.down) parts.push('좋아요가 더 많습니다. 확정하면 기록에 남습니다.');
  else parts.push('좋아요가 싫어요보다 많으면 확정할 수 있습니다.');
  if (!st.can_respin) parts.push('다시 뽑으려면 싫어요가 ' + thr + '개 이상 필요합니다 (지금 ' + spin.down + '개).');
  // A manager is 방장 or an administrator; each is told by their own name.
  else if (st.manage && spin.down < thr) parts.push((st.role === 'owner' ? '방장은' : '관리자는') + ' 언제든 다시 뽑을 수 있습니다.');
  return parts.join(' ');
}

// 0: a majority is enough.
export function likesWanted(st) { return (st.group && st.group.confirm_min_likes) || 0; }
export function confirmReady(st) {
  const spin = st.spin;
  return !!spin && spin.status === 'open' && !st.confirmed && spin.up > spin.down && spin.up >= likesWanted(st);
}
export function votersLine(names, label) { return names && names.length ? label + ': ' + names.join(', ') : ''; }
