// The connection's state on the page: buttons that need the server wait while it cannot be reached.
import { $ } from './dom.js';
import { S } from './state.js';

/* While the server cannot be reached, buttons that need it are disabled; those marked
   data-local (copying, tabs, cancelling, trying again) keep working. */
export function setOnline(g, on) {
  const was = !S.offline;
  S.offline = !on;
  if (g && g.ui) g.ui.offline.hidden = on;
  if (was !== on) netButtons($('#main'));
}
export function netButtons(root) {
  if (!root) return;
  for (const b of root.querySelectorAll('button')) {
    if (b.dataset.local !== undefined) continue;
    if (S.offline && !b.disabled) { b.disabled = true; b.dataset.offlineOff = ''; }
    else if (!S.offline && b.dataset.offlineOff !== undefined) { b.disabled = false; delete b.dataset.offlineOff; }
  }
}
