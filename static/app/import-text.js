// What an import did, in words: the report of an import. The rows a file holds are the
// server's to read (the preview shows them), so the page keeps no reader of its own.
import { josa } from './josa.js';
import { isNew, kindLabel, S } from './state.js';

/* ---------- what an import did ----------
   The reply only counts; the list before and after tells which places went to which
   kind, and the rows of the preview, when it showed them all, name the skipped rows. */
export const KIND_ALIAS = { '식사': 'meal', '점심': 'meal', '밥': 'meal', 'meal': 'meal',
  '디저트': 'dessert', '커피': 'dessert', '카페': 'dessert', '디저트·커피': 'dessert', 'dessert': 'dessert' };
/* "6곳 추가: 식사 4곳, 디저트·커피 2곳(스타벅스, 블루보틀). 1곳 건너뜀: 본죽(이미 목록에 있음)." */
export function importReport(res, before, after, items, defaultKind) {
  const key = r => r.kind + '\n' + r.name;
  const had = new Set(before.map(key));
  const added = after.filter(r => !had.has(key(r)) && !isNew(r.name));
  // Named in the order of the rows where the page read them, else in the list's order.
  if (items) {
    const at = new Map();
    items.forEach((it, i) => { if (!at.has(it.name)) at.set(it.name, i); });
    added.sort((a, b) => (at.has(a.name) ? at.get(a.name) : 1e9) - (at.has(b.name) ? at.get(b.name) : 1e9));
  }
  const parts = [];
  if (res.added) {
    const byKind = Object.keys(S.me.kinds).map(k => [k, added.filter(r => r.kind === k)]).filter(([, rs]) => rs.length);
    const names = rs => '(' + rs.slice(0, 5).map(r => r.name).join(', ') + (rs.length > 5 ? ' 외 ' + (rs.length - 5) + '곳' : '') + ')';
    const list = byKind.map(([k, rs]) => kindLabel(k) + ' ' + rs.length + '곳' + (defaultKind && k !== defaultKind ? names(rs) : '')).join(', ');
    parts.push(res.added + '곳 추가' + (list && added.length === res.added ? ': ' + list : '') + '.');
    for (const [k] of byKind) {
      if (!defaultKind || k === defaultKind) continue;
      const words = Object.keys(KIND_ALIAS).filter(w => KIND_ALIAS[w] === k && /[가-힣]/.test(w)).map(w => '‘' + w + '’');
      parts.push('구분 칸에 ' + words.join(', ') + josa(words[words.length - 1], '이') + ' 적힌 줄은 ' + kindLabel(k) + josa(kindLabel(k), '로') + ' 들어갑니다.');
    }
  } else parts.push('새로 추가한 곳은 없습니다.');
  if (res.skipped) {
    // Which rows were skipped: replay the merge over the rows when the page could read them.
    let why = null;
    if (items) {
      const seen = new Set(before.map(key)), batch = new Set(), out = [];
      for (const it of items) {
        const k = (it.kind || defaultKind || 'meal') + '\n' + it.name;
        if (!it.name) continue;
        if (isNew(it.name)) out.push(it.name + '(기본 후보)');
        else if (seen.has(k)) out.push(it.name + (batch.has(k) ? '(같은 이름이 두 번)' : '(이미 목록에 있음)'));
        else { seen.add(k); batch.add(k); }
      }
      if (out.length === res.skipped) why = out;
    }
    parts.push(res.skipped + '곳 건너뜀' + (why ? ': ' + why.slice(0, 8).join(', ') + (why.length > 8 ? ' 외 ' + (why.length - 8) + '곳' : '') + '.'
      : ' (이미 목록에 있거나 쓸 수 없는 이름입니다).'));
  }
  return parts.join(' ');
}
