// An independent reader of QR code symbols (byte mode, versions 1-10, levels L and M),
// used to check the page's own QR encoder. It shares no code with the page: it checks
// the fixed patterns, finds the format and version words among all valid ones, reads
// the codewords, verifies every Reed-Solomon block by its syndromes and returns the text.

const TOTAL = [0, 26, 44, 70, 100, 134, 172, 196, 242, 292, 346];          // codewords per version
const LEVEL = {                                                              // [blocks, ec codewords per block]
  L: [null, [1, 7], [1, 10], [1, 15], [1, 20], [1, 26], [2, 18], [2, 20], [2, 24], [2, 30], [4, 18]],
  M: [null, [1, 10], [1, 16], [1, 26], [2, 18], [2, 24], [4, 16], [4, 18], [4, 22], [5, 22], [5, 26]],
};
const LEVEL_OF_BITS = { 1: 'L', 0: 'M', 3: 'Q', 2: 'H' };

// Remainder of a bit string (as a number) divided by a generator, both as GF(2) polynomials.
function polyMod(value, gen) {
  const glen = gen.toString(2).length;
  for (let bitLen = value.toString(2).length; bitLen >= glen; bitLen = value.toString(2).length) {
    value ^= gen << (bitLen - glen);
  }
  return value;
}
const FORMATS = [];
for (let d = 0; d < 32; d++) FORMATS.push({ d, word: ((d << 10) | polyMod(d << 10, 0b10100110111)) ^ 0b101010000010010 });
const versionWord = v => (v << 12) | polyMod(v << 12, 0b1111100100101);

function alignmentCentres(v) {
  if (v === 1) return [];
  const table = { 2: [6, 18], 3: [6, 22], 4: [6, 26], 5: [6, 30], 6: [6, 34], 7: [6, 22, 38], 8: [6, 24, 42], 9: [6, 26, 46], 10: [6, 28, 50] };
  return table[v];
}

// GF(256) for the syndromes.
const EXP = [], LOG = [];
for (let i = 0, x = 1; i < 255; i++) { EXP[i] = x; LOG[x] = i; x = (x << 1) ^ (x & 0x80 ? 0x11d : 0); x &= 0xff; }
const gmul = (a, b) => (a === 0 || b === 0 ? 0 : EXP[(LOG[a] + LOG[b]) % 255]);

export function decodeQr(m) {
  const n = m.length;
  if ((n - 17) % 4 !== 0) throw new Error('size ' + n + ' is no QR size');
  const v = (n - 17) / 4;
  if (v < 1 || v > 10) throw new Error('version ' + v + ' outside 1-10');
  const at = (r, c) => m[r][c] ? 1 : 0;

  // Finder patterns with their separators, and the timing patterns.
  for (const [r0, c0] of [[0, 0], [0, n - 7], [n - 7, 0]]) {
    for (let r = 0; r < 7; r++) for (let c = 0; c < 7; c++) {
      const ring = Math.max(Math.abs(r - 3), Math.abs(c - 3));
      if (at(r0 + r, c0 + c) !== (ring === 2 ? 0 : 1)) throw new Error('finder pattern broken at ' + (r0 + r) + ',' + (c0 + c));
    }
  }
  for (let i = 0; i < 8; i++) {
    if (at(7, i) || at(i, 7) || at(7, n - 1 - i) || at(i, n - 8) || at(n - 8, i) || at(n - 1 - i, 7)) throw new Error('separator not light');
  }
  for (let i = 8; i < n - 8; i++) if (at(6, i) !== 1 - (i % 2) || at(i, 6) !== 1 - (i % 2)) throw new Error('timing pattern broken at ' + i);
  if (!at(n - 8, 8)) throw new Error('dark module missing');

  // Format: both copies must be the same valid word.
  let f1 = 0, f2 = 0;
  const seq1 = [[8, 0], [8, 1], [8, 2], [8, 3], [8, 4], [8, 5], [8, 7], [8, 8], [7, 8], [5, 8], [4, 8], [3, 8], [2, 8], [1, 8], [0, 8]];
  for (const [r, c] of seq1) f1 = (f1 << 1) | at(r, c);
  const seq2 = [];
  for (let i = 0; i < 7; i++) seq2.push([n - 1 - i, 8]);
  for (let i = 0; i < 8; i++) seq2.push([8, n - 8 + i]);
  for (const [r, c] of seq2) f2 = (f2 << 1) | at(r, c);
  const fmt = FORMATS.find(x => x.word === f1);
  if (!fmt) throw new Error('format word ' + f1.toString(2) + ' is not valid');
  if (f2 !== f1) throw new Error('the two format copies differ');
  const level = LEVEL_OF_BITS[fmt.d >> 3], mask = fmt.d & 7;
  if (!LEVEL[level]) throw new Error('level ' + level + ' not expected');

  // Version words (7 and up), both copies.
  if (v >= 7) {
    let a = 0, b = 0;
    for (let i = 17; i >= 0; i--) {
      const r = Math.floor(i / 3), c = n - 11 + (i % 3);
      a = (a << 1) | at(r, c);
      b = (b << 1) | at(c, r);
    }
    if (a !== versionWord(v) || b !== versionWord(v)) throw new Error('version information wrong');
  }

  // Which modules hold data.
  const reserved = Array.from({ length: n }, () => new Array(n).fill(false));
  const box = (r0, c0, h, w) => { for (let r = r0; r < r0 + h; r++) for (let c = c0; c < c0 + w; c++) if (r >= 0 && c >= 0 && r < n && c < n) reserved[r][c] = true; };
  box(0, 0, 9, 9); box(0, n - 8, 9, 8); box(n - 8, 0, 8, 9);
  const al = alignmentCentres(v);
  for (const r of al) for (const c of al) {
    if (reserved[r][c]) continue;           // would sit on a finder pattern
    for (let dr = -2; dr <= 2; dr++) for (let dc = -2; dc <= 2; dc++) {
      const want = Math.max(Math.abs(dr), Math.abs(dc)) === 1 ? 0 : 1;
      if (at(r + dr, c + dc) !== want) throw new Error('alignment pattern broken at ' + r + ',' + c);
    }
    box(r - 2, c - 2, 5, 5);
  }
  box(6, 0, 1, n); box(0, 6, n, 1);
  if (v >= 7) { box(0, n - 11, 6, 3); box(n - 11, 0, 3, 6); }

  const masked = (r, c) => {
    switch (mask) {
      case 0: return (r + c) % 2 === 0;
      case 1: return r % 2 === 0;
      case 2: return c % 3 === 0;
      case 3: return (r + c) % 3 === 0;
      case 4: return (((r / 2) | 0) + ((c / 3) | 0)) % 2 === 0;
      case 5: return ((r * c) % 2) + ((r * c) % 3) === 0;
      case 6: return (((r * c) % 2) + ((r * c) % 3)) % 2 === 0;
      default: return (((r + c) % 2) + ((r * c) % 3)) % 2 === 0;
    }
  };
  const bits = [];
  let upward = true;
  for (let c = n - 1; c > 0; c -= 2) {
    if (c === 6) c--;
    for (let k = 0; k < n; k++) {
      const r = upward ? n - 1 - k : k;
      for (const cc of [c, c - 1]) if (!reserved[r][cc]) bits.push(at(r, cc) ^ (masked(r, cc) ? 1 : 0));
    }
    upward = !upward;
  }
  const total = TOTAL[v];
  if (bits.length < total * 8) throw new Error('too few data modules');
  const words = [];
  for (let i = 0; i < total; i++) { let w = 0; for (let j = 0; j < 8; j++) w = (w << 1) | bits[i * 8 + j]; words.push(w); }

  // De-interleave: the shorter blocks come first and hold one data codeword less.
  const [nb, ec] = LEVEL[level][v];
  const dataTotal = total - nb * ec;
  const short = Math.floor(dataTotal / nb), longCount = dataTotal % nb;
  const lens = Array.from({ length: nb }, (_, i) => short + (i >= nb - longCount ? 1 : 0));
  const blocks = lens.map(() => []);
  let k = 0;
  for (let i = 0; i < short + 1; i++) for (let b = 0; b < nb; b++) if (i < lens[b]) blocks[b].push(words[k++]);
  for (let i = 0; i < ec; i++) for (let b = 0; b < nb; b++) blocks[b].push(words[k++]);
  blocks.forEach((blk, b) => {
    for (let i = 0; i < ec; i++) {
      let s = 0;
      for (const w of blk) s = gmul(s, EXP[i]) ^ w;
      if (s !== 0) throw new Error('block ' + b + ' fails its Reed-Solomon check');
    }
  });
  const data = blocks.flatMap((blk, b) => blk.slice(0, lens[b]));

  // Byte mode segment, then terminator and padding.
  const dbits = data.flatMap(w => [7, 6, 5, 4, 3, 2, 1, 0].map(i => (w >> i) & 1));
  let p = 0;
  const read = len => { let x = 0; for (let i = 0; i < len; i++) x = (x << 1) | dbits[p++]; return x; };
  const mode = read(4);
  if (mode !== 4) throw new Error('mode ' + mode + ' is not byte mode');
  const count = read(v < 10 ? 8 : 16);
  const bytes = [];
  for (let i = 0; i < count; i++) bytes.push(read(8));
  if (p > dbits.length) throw new Error('segment runs past the data');
  const rest = dbits.length - p;
  if (read(Math.min(4, rest)) !== 0) throw new Error('terminator missing');
  p = Math.ceil(p / 8) * 8;
  for (let pad = 0xec; p < dbits.length; pad ^= 0xec ^ 0x11) if (read(8) !== pad) throw new Error('padding wrong');
  return { text: new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(bytes)), version: v, level, mask, data };
}

/* Reads the modules back from the SVG the page draws: one "Mx yh1v1h-1z" square per dark module. */
export function modulesFromSvg(d, size, quiet = 4) {
  const m = Array.from({ length: size }, () => new Array(size).fill(false));
  for (const [, x, y] of d.matchAll(/M(\d+) (\d+)h1v1h-1z/g)) m[Number(y) - quiet][Number(x) - quiet] = true;
  return m;
}
