// Korean particles after a name (을/를, 이/가, 은/는, 과/와, 으로/로) and a quoted name with its particle.

/* Korean particles that depend on whether the word before them ends in a
   consonant: 을/를, 이/가, 은/는, 과/와, and 으로/로 where a final ㄹ takes 로.
   josa(word, p) takes either form of the pair and returns the one that fits.
   Quotes, brackets and marks after the word are skipped; digits and Latin
   letters are judged by how they are read aloud. Where the ending cannot be
   read (an emoji, a symbol alone), both forms are shown as "을(를)". */
const JOSA_PAIRS = [['을', '를'], ['이', '가'], ['은', '는'], ['과', '와'], ['으로', '로']];
// How digits are read: does the reading end in a consonant, and is it ㄹ? (0 영, 1 일, 2 이, 3 삼, 4 사, 5 오, 6 육, 7 칠, 8 팔, 9 구)
const DIGIT_FINAL = [1, 2, 0, 1, 0, 0, 1, 2, 2, 0];   // 0 none, 1 consonant, 2 ㄹ
// Letter names read in Korean (에이, 비, 씨 … 엘, 엠, 엔 … 알 …), for acronyms such as "KFC" or "BBQ".
const LETTER_FINAL = { l: 2, m: 1, n: 1, r: 2 };
export function finalSound(word) {
  // "놀부부대찌개(역삼)": the particle follows the word before the bracket.
  let text = String(word || '').trimEnd(), prev = null;
  while (prev !== text) { prev = text; text = text.replace(/\s*(\([^()]*\)|\[[^\[\]]*\])\s*$/u, ''); }
  if (!text) text = String(word || '');
  const chars = [...text];
  let i = chars.length - 1;
  while (i >= 0 && /[\s'"‘’“”「」『』()[\]{}<>.,!?~…·:;\-_*&/\|^`]/u.test(chars[i])) i--;
  if (i < 0) return -1;
  const c = chars[i], code = c.codePointAt(0);
  if (code >= 0xac00 && code <= 0xd7a3) {
    const jong = (code - 0xac00) % 28;
    return jong === 0 ? 0 : jong === 8 ? 2 : 1;
  }
  if (/[0-9]/.test(c)) return DIGIT_FINAL[Number(c)];
  if (/[a-z]/i.test(c)) {
    let j = i;
    while (j > 0 && /[a-z]/i.test(chars[j - 1])) j--;
    const w = chars.slice(j, i + 1).join('');
    if (w.length <= 4 && w === w.toUpperCase()) return LETTER_FINAL[c.toLowerCase()] || 0;   // read letter by letter
    const low = w.toLowerCase();
    if (/l$|[^aeiou]le$/.test(low)) return 2;          // 벨, 보틀
    if (/(m|n|ng)$/.test(low)) return 1;
    // A short vowel before a final k, t or p closes the syllable (아웃백, 피자헛, 숍, 북);
    // after a long vowel it is read with ㅡ (스테이크, 스트리트), as is "tart" (타르트).
    if (/(^|[^aeiou])[aeiou](ck|k|tt|t|p)$/.test(low) || /ook$/.test(low)) return 1;
    return 0;
  }
  if (/[ㄱ-ㅎ]/.test(c)) return c === 'ㄹ' ? 2 : 1;
  return -1;
}
export function josa(word, p) {
  const pair = JOSA_PAIRS.find(x => x.includes(p));
  if (!pair) return p;
  const f = finalSound(word);
  if (f < 0) return pair[0] + '(' + pair[1] + ')';
  if (pair[0] === '으로') return f === 1 ? '으로' : '로';
  return f ? pair[0] : pair[1];
}

/* A name in typographic quotes with its particle: ‘김밥천국’을 */
export const quoted = (name, p) => '‘' + name + '’' + josa(name, p);
