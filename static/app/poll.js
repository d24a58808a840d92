// Polling: a visible group screen asks for its state again and again, slower when the server is away.
import { fetchState } from './group-state.js';
import { route } from './nav.js';
import { S, stopPoll } from './state.js';

/* ====================================================================
   Polling: while a group screen is visible, its state is fetched again
   and again, so draws and votes of others show up; the draw tab asks
   every second, the other tabs every few seconds, a hidden tab never.
   After failures the pauses grow, up to a bound.
   ==================================================================== */

// While the draw is in view, others' draws and votes show within a second;
// the other group tabs ask less often, and a hidden tab not at all.
const POLL_DRAW_MS = 1000;
const POLL_TAB_MS = 3000;
// Offline, the pauses grow to this; the browser's `online` event and a tab shown again ask at once.
const POLL_OFFLINE_MAX_MS = 5000;

function pollDelay() {
  const base = S.g && S.g.tab === 'draw' ? POLL_DRAW_MS : POLL_TAB_MS;
  return S.pollFails ? Math.min(POLL_OFFLINE_MAX_MS, base * 2 ** S.pollFails) : base;
}
export function schedulePoll() {
  stopPoll();
  if (document.hidden || !S.g || route().name !== 'group') return;
  S.pollTimer = setTimeout(async () => {
    S.pollTimer = 0;
    const g = S.g;
    if (g && !document.hidden && route().name === 'group' && route().id === g.id) {
      const ok = await fetchState(g, { poll: true });
      S.pollFails = ok || !g.ui || g.ui.offline.hidden ? 0 : Math.min(S.pollFails + 1, 5);
    }
    if (!S.pollTimer) schedulePoll();
  }, pollDelay());
}
/* Looks at the server now rather than at the next poll: the tab was shown again, or the
   browser says the network came back (or went away). */
function checkNow() {
  const g = S.g;
  S.pollFails = 0;
  if (g && !document.hidden && route().name === 'group') fetchState(g, { poll: true }).then(schedulePoll);
}
document.addEventListener('visibilitychange', () => {
  if (document.hidden) { stopPoll(); return; }
  checkNow();
});
window.addEventListener('online', checkNow);
window.addEventListener('offline', checkNow);
