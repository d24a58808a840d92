// Small text formats: trimming as the server does, days, times, weeks, who I am in a group.

/* Trims as the server does: its white-space set has U+001C–U+001F and U+0085, not U+FEFF. */
const WS = '[\\t-\\r\\x1c-\\x20\\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]';
const WS_EDGES = new RegExp('^' + WS + '+|' + WS + '+$', 'g');
export function trimWs(text) { return String(text).replace(WS_EDGES, ''); }

const WEEKDAYS = ['일', '월', '화', '수', '목', '금', '토'];
const ROLE = { owner: '방장', member: '구성원' };
/* "민수 · 방장"; a nick that is just the role ("방장", the default) is not said twice. */
export function whoAmI(nick, roleText) {
  roleText = ROLE[roleText] || roleText || '';
  if (!nick) return roleText;
  return !roleText || nick === roleText ? nick : nick + ' · ' + roleText;
}

export function dayLabel(d) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(d || '');
  if (!m) return d || '';
  const dt = new Date(+m[1], +m[2] - 1, +m[3]);
  return (+m[2]) + '월 ' + (+m[3]) + '일 (' + WEEKDAYS[dt.getDay()] + ')';
}
/* "1월 4일(월)": the day in a running sentence. */
export function dayShort(d) { return dayLabel(d).replace(' (', '('); }
export function timeLabel(ts) { const m = /T(\d{2}):(\d{2})/.exec(ts || ''); return m ? m[1] + ':' + m[2] : ''; }
export function nowDay(st) { return st && st.now ? String(st.now).slice(0, 10) : ''; }

/* "어제" for the day before today, else the date ("12월 18일 (금)"). */
export function dayWord(d, today) {
  const t = /^(\d{4})-(\d{2})-(\d{2})$/.exec(today || '');
  if (t) {
    const y = new Date(+t[1], +t[2] - 1, +t[3] - 1);
    const yd = y.getFullYear() + '-' + String(y.getMonth() + 1).padStart(2, '0') + '-' + String(y.getDate()).padStart(2, '0');
    if (d === yd) return '어제';
  }
  return dayLabel(d);
}

/* A week of the statistics by the day it starts ("11/16~"): ISO week numbers such as
   "47주" mean nothing to most people. The last week is "이번 주", the one before "지난주". */
export function weekLabel(w, i, n) {
  if (i === n - 1) return '이번 주';
  if (i === n - 2) return '지난주';
  const m = /^(\d{4})-(\d{2})$/.exec(w);
  if (!m) return w;
  // Week 1 is the week that holds 4 January; weeks start on Monday.
  const jan4 = new Date(+m[1], 0, 4);
  const monday = new Date(+m[1], 0, 4 - (jan4.getDay() + 6) % 7 + (+m[2] - 1) * 7);
  return (monday.getMonth() + 1) + '/' + monday.getDate() + '~';
}

export const cut = (text, n) => [...text].slice(0, n).join('');
