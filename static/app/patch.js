// Re-rendering one region of the page only when what it shows has changed.
import { fill } from './dom.js';
import { netButtons } from './net.js';
import { S } from './state.js';

/* Re-renders a region only when what it shows has changed, so polling does not
   steal focus or wipe what someone is typing. Focus comes back to the control
   with the same data-fk after a re-render. */
export function patch(box, key, make) {
  if (box._key === key) return false;
  const a = document.activeElement;
  const fk = a && box.contains(a) && a.dataset ? a.dataset.fk : null;
  fill(box, make());
  box._key = key;
  if (S.offline) netButtons(box);
  if (fk) {
    const t = box.querySelector('[data-fk="' + CSS.escape(fk) + '"]');
    if (t && !t.disabled) t.focus();
    else {
      // The control is gone or disabled (a vote cast, a draw confirmed): keep focus nearby.
      const near = box.childElementCount ? box : (box.closest('section, .card') || box);
      near.setAttribute('tabindex', '-1');
      near.focus();
    }
  }
  return true;
}

// Marks a region for redrawing; after a wait on the server it may be gone.
export function stale(box) {
  if (box) box._key = null;
}
