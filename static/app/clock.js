// The server's clock as seen from the page, and timestamp texts as milliseconds.

/* The server's clock, as seen from this page. Every state reply carries the
   server's `now`; the reply was made somewhere between sending the request
   and reading the answer, so each reply bounds the offset (server time minus
   local time) from both sides. The tightest bounds over all replies give an
   offset within a few milliseconds on a LAN. The local side is
   performance.now(), which never jumps; when the server's clock is set
   (bounds that no longer overlap), the estimate starts again. */
export const Clock = {
  lo: -Infinity, hi: Infinity,
  learn(serverText, sentAt, gotAt) {
    const t = serverMs(serverText);
    if (t === null) return;
    const lo = t - gotAt, hi = t - sentAt;
    if (lo > this.hi || hi < this.lo) { this.lo = lo; this.hi = hi; return; }
    this.lo = Math.max(this.lo, lo);
    this.hi = Math.min(this.hi, hi);
  },
  known() { return Number.isFinite(this.lo) && Number.isFinite(this.hi); },
  offset() { return (this.lo + this.hi) / 2; },
  /* Local performance.now() time of a server timestamp text, or null. */
  local(serverText) { const t = serverMs(serverText); return t === null || !this.known() ? null : t - this.offset(); },
};
/* A timestamp text ("2026-12-21T12:03:04.250000", local time of the server) as milliseconds
   on a scale of its own; only differences between two such values mean anything. */
export function serverMs(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$/.exec(text || '');
  if (!m) return null;
  const frac = m[7] ? Number('0.' + m[7]) * 1000 : 0;
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) + frac;
}
