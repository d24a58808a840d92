// The lunch time that rings, as plain functions: the lunch moment of a day, the countdown and the one ring.
/* Times are milliseconds on the scale of serverMs (the server's local wall time
   read as if it were UTC); only differences mean anything. */

export const COUNTDOWN_MS = 30 * 60 * 1000;   // the countdown shows from 30 minutes before
export const AFTER_MS = 30 * 60 * 1000;       // "it is time" stays this long after

/* The lunch moment of the day ("YYYY-MM-DD") at "HH:MM", or null when there is none. */
export function lunchMoment(day, lunchAt) {
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day || ''), t = /^(\d{2}):(\d{2})$/.exec(lunchAt || '');
  if (!d || !t) return null;
  return Date.UTC(+d[1], +d[2] - 1, +d[3], +t[1], +t[2], 0);
}

/* What the page shows at nowMs: { phase: 'none' } outside the window,
   { phase: 'soon', minutes } in the 30 minutes before (minutes rounded up, so
   the last minute reads "1분"), { phase: 'now' } from the moment on for a while. */
export function lunchView(momentMs, nowMs) {
  if (momentMs === null || !Number.isFinite(nowMs)) return { phase: 'none' };
  const left = momentMs - nowMs;
  if (left > 0 && left <= COUNTDOWN_MS) return { phase: 'soon', minutes: Math.ceil(left / 60000) };
  if (left <= 0 && -left < AFTER_MS) return { phase: 'now' };
  return { phase: 'none' };
}

export function lunchText(view) {
  if (view.phase === 'soon') return '점심까지 ' + view.minutes + '분';
  if (view.phase === 'now') return '점심시간입니다!';
  return '';
}

/* Whether the moment fell between two looks at the clock (the earlier one
   before it, the later one at or after it): the page rings then, once. */
export function crossed(momentMs, beforeMs, nowMs) {
  return momentMs !== null && Number.isFinite(beforeMs) && beforeMs < momentMs && momentMs <= nowMs;
}
