// What an import did, in words: the rows a text holds by the server's rules, and the report.
import { cut, trimWs } from './format.js';
import { josa } from './josa.js';
import { isNew, kindLabel, S } from './state.js';

/* ---------- what an import did ----------
   The reply only counts; the list before and after tells which places went to which
   kind, and text the page can read itself (paste, CSV, TSV) names the skipped rows. */
export const KIND_ALIAS = { '식사': 'meal', '점심': 'meal', '밥': 'meal', 'meal': 'meal',
  '디저트': 'dessert', '커피': 'dessert', '카페': 'dessert', '디저트·커피': 'dessert', 'dessert': 'dessert' };
const HEADER_WORDS = ['이름', '식당', '식당명', '가게', 'name', 'Name'];


/* The list items of a text, by the server's rules: delimiter, quotes, header, kind word. */
export function importItems(text) {
  text = String(text).replace(/^\uFEFF/, '');
  const first = /^\s*$/.test(text) ? '' : /^[^\n\r\v\f\x1c-\x1e\x85\u2028\u2029]*/.exec(text)[0];
  const count = c => first.split(c).length - 1;
  const tabs = count('\t'), commas = count(','), semis = count(';');
  const delim = tabs > 0 && tabs >= Math.max(commas, semis) ? '\t' : semis > commas ? ';' : ',';
  const rows = [];
  let row = [], field = '', quoted = false, start = true;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"' && start) { quoted = true; start = false; }
    else if (c === delim) { row.push(field); field = ''; start = true; }
    else if (c === '\n') { row.push(field); rows.push(row); row = []; field = ''; start = true; }
    else if (c !== '\r') { field += c; start = false; }
  }
  if (field !== '' || row.length) { row.push(field); rows.push(row); }
  const items = [];
  rows.forEach((cells, n) => {
    cells = cells.map(trimWs);
    if (!cells.length || !cells[0] || (n === 0 && HEADER_WORDS.includes(cells[0]))) return;
    let kind = null;
    if (cells.length >= 4) kind = KIND_ALIAS[cells[1]] || null;
    else for (const c of cells.slice(1)) if (c && !kind && KIND_ALIAS[c]) { kind = KIND_ALIAS[c]; break; }
    items.push({ name: cut(trimWs(cut(cells[0], 30)), 30), kind });
  });
  return items;
}
/* A file's bytes as the server decodes them: UTF-8, else the Korean code page, else UTF-16. */
export function decodeUpload(bytes) {
  for (const [label, opts] of [['utf-8', { fatal: true }], ['euc-kr', { fatal: true }]]) {
    try { return new TextDecoder(label, opts).decode(bytes); } catch (e) { /* the next one */ }
  }
  const b = new Uint8Array(bytes);
  try { return new TextDecoder(b[0] === 0xfe && b[1] === 0xff ? 'utf-16be' : 'utf-16le', { fatal: true }).decode(bytes); } catch (e) { /* below */ }
  return new TextDecoder('utf-8').decode(bytes);
}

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
