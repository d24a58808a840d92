// The page's one voice (docs/writing.md) as code: what a text breaks of it.
// Used by the browser suites on every text the page shows them, and by
// voice.test.mjs on the manual.

// The names of the two votes end like a 해요체 sentence but are names.
const VOTE_NAMES = new Set(['좋아요', '싫어요']);

// A word that ends a sentence: followed by . ! ? … or the end of a line.
const SENTENCE_END = /([가-힣]+)요(?=\s*(?:[.!?…]|$))/gmu;

const WORDS = [
  [/재추첨|다시뽑기|리롤/u, '다시 뽑기'],
  [/공유 코드|초대 ?코드|그룹 코드/u, '공유코드'],
  [/그룹장|오너/u, '방장'],
  [/어드민|운영자/u, '관리자'],
  [/닉네임/u, '별명'],
];

// Texts the system shows word for word: the attendance answers and the
// head-count ("5명 가요"), as a module holds them and as the screen shows them.
export const PRESCRIBED = new Set(['오늘 같이 가요', '오늘은 빠질게요', '명 가요']);
const prescribed = text => PRESCRIBED.has(text) || /^\d+명 가요$/u.test(text);

/* Every fault of one text: [{ text, fault }]. */
export function voiceFaults(text) {
  const out = [];
  if (prescribed(text)) return out;
  for (const m of text.matchAll(SENTENCE_END)) {
    const word = m[1] + '요';
    if (VOTE_NAMES.has(word)) continue;
    if (word.endsWith('세요')) continue;                      // a request
    const rest = text.slice(m.index + word.length).trimStart();
    if (word.endsWith('까요') && rest.startsWith('?')) continue;  // asking before an action
    out.push({ text, fault: '해요체 "' + word + '" (합쇼체로)' });
  }
  for (const m of text.matchAll(/[가-힣]주(?:세요|십시오|시겠)/gu))
    out.push({ text, fault: '띄어 쓰기 "' + m[0] + '" (예: "해 주세요")' });
  for (const [re, use] of WORDS) {
    const m = text.match(re);
    if (m) out.push({ text, fault: '"' + m[0] + '" 대신 "' + use + '"' });
  }
  return out;
}

/* The faults of many texts, each text once. */
export function voiceFaultsOf(texts) {
  const out = [];
  for (const t of new Set(texts)) out.push(...voiceFaults(t));
  return out;
}
