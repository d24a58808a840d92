// Closed days of a place as plain functions: today's weekday, the letters, whether a place is closed today.

export const WEEKDAY_LETTERS = ['월', '화', '수', '목', '금', '토', '일'];

/* The ISO weekday (1 = Monday … 7 = Sunday) of a day text "YYYY-MM-DD", or 0. */
export function isoWeekday(day) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day || '');
  if (!m) return 0;
  const d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3])).getUTCDay();
  return d === 0 ? 7 : d;
}

/* Whether a list entry is closed on that day. */
export function closedOn(entry, day) {
  const w = isoWeekday(day);
  return w !== 0 && Array.isArray(entry.closed) && entry.closed.includes(w);
}

/* "월·수" for [1, 3]; '' for none. */
export function closedText(days) {
  return (days || []).filter(d => d >= 1 && d <= 7).map(d => WEEKDAY_LETTERS[d - 1]).join('·');
}
