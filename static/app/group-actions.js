// The draw's actions (spin, vote, confirm), with the words for a race lost to someone quicker.
import { ApiError, post } from './api.js';
import { confirmedText, drawSeen, raceReason } from './draw-text.js';
import { act, announce, toast } from './feedback.js';
import { fetchState } from './group-state.js';
import { S } from './state.js';

/* Runs one draw action (spin, vote, confirm); resolves to the reply or null. When someone
   else was quicker, the refusal is of a state this person never saw: the screen catches
   up and says what happened instead. */
export async function drawAction(g, btn, action, body) {
  const seen = drawSeen(g.state);
  let raced = null;
  const res = await act(btn, async () => {
    try { return await post('/api/g/' + g.id + '/' + action, body); }
    catch (e) {
      if (!(e instanceof ApiError) || e.status !== 400) throw e;
      await fetchState(g);
      raced = S.g === g ? raceReason(action, seen, g.state) : null;
      if (!raced) throw e;
      return null;
    }
  });
  if (raced) { toast(raced); announce(raced); }
  return res;
}

export async function doSpin(g, btn) {
  g.focusResult = true;
  const ok = await drawAction(g, btn, 'spin', { kind: g.kind, category: g.category });
  if (ok) await fetchState(g);
  else g.focusResult = false;
}
export async function vote(g, btn, spinId, value) {
  const ok = await drawAction(g, btn, 'vote', { spin_id: spinId, vote: value });
  if (ok) { announce(value === 1 ? '좋아요를 눌렀습니다' : '싫어요를 눌렀습니다'); await fetchState(g); }
}
export async function confirmSpin(g, btn, spin) {
  const ok = await drawAction(g, btn, 'confirm', { spin_id: spin.id });
  if (!ok) return;
  toast(confirmedText(g.kind, spin.name));
  announce(confirmedText(g.kind, spin.name));
  g.confirmedHere = spin.id;
  await fetchState(g);
  // The confirm button is gone: the result, now confirmed, takes the focus.
  const a = document.activeElement, card = g.ui && g.ui.result && g.ui.result.closest('.draw-card');
  if (card && card.isConnected && (!a || a === document.body || a === card || a === g.ui.actions || g.ui.actions.contains(a))) g.ui.result.focus();
}
