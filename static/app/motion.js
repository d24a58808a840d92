// Timing shared by the draw's stages: spin length, easings, and running an animation to a set end.

/* ====================================================================
   Draw stage: a slot machine or a roulette wheel. Both only move after
   the server has answered, and both stop exactly on the drawn name.
   A spin is given the moment it must come to rest (performance.now()
   time): every screen that shows the same draw stops at the same moment,
   and a screen that saw the draw late starts part-way through.
   ==================================================================== */
export const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
export const sameList = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
// How long a spin runs, counted from the moment the server drew it.
export const SPIN_MS = 4000;
// A draw seen with less time left than this is shown at rest at once.
export const SPIN_MIN_LEFT_MS = 250;
// Wheel labels smaller than this on screen (CSS pixels) are not drawn: they could not be read.
export const WHEEL_MIN_PX = 10;

/* Runs a keyframe animation so that it ends at `endAt` (performance.now() time)
   after running for `total` ms: started late, it is already part-way. */
/* The easings still move a few pixels a frame in their last frame: one that flattens out
   crawls unseen for half a second, and screens seem to stop at different moments. */
export const SLOT_EASE = 'cubic-bezier(.15,.6,.4,.82)';
export const WHEEL_EASE = 'cubic-bezier(.1,.55,.35,.86)';
export async function runUntil(node, frames, easing, total, endAt) {
  const anim = node.animate(frames, { duration: total, easing, fill: 'forwards' });
  anim.startTime = endAt - total;
  try { await anim.finished; } catch (e) { /* cancelled */ }
  return anim;
}
