// An open draw of an earlier day, remembered in the browser so the page can offer to confirm it.
import { nowDay } from './format.js';
import { forget, remember, remembered } from './state.js';

/* The open draw last seen (per group and kind, with its votes) is remembered, so that on
   a later day the page can offer to confirm one left open with likes ahead. */
export const openDrawKey = (g, kind) => 'lw.open.' + g.id + '.' + kind;

export function rememberOpenDraw(g, st) {
  const key = openDrawKey(g, st.kind), spin = st.spin;
  if (spin && spin.status === 'open') remember(key, JSON.stringify({ id: spin.id, name: spin.name, d: nowDay(st), up: spin.up, down: spin.down }));
  else if (spin || st.confirmed) forget(key);
}
/* The open draw of an earlier day worth confirming now, or null. */
export function earlierOpenDraw(g, st) {
  if (st.spin || st.confirmed) return null;
  let o = null;
  try { o = JSON.parse(remembered(openDrawKey(g, st.kind)) || 'null'); } catch (e) { o = null; }
  // Today has no draw of this kind, so a remembered open draw is one of an earlier day.
  if (!o || typeof o.id !== 'number' || typeof o.name !== 'string' || !(o.up > o.down)) return null;
  if (st.hist.some(h => h.spin_id === o.id)) return null;
  return o;
}
