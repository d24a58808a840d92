// The QR encoder without a browser: sizes, levels, the fixed patterns, the format
// information, and a symbol read back to its codewords.
import test from 'node:test';
import assert from 'node:assert/strict';
import { QR } from '../../static/app/qr.js';

/* The level and mask of a symbol, from the format bits around the top-left finder,
   checked against the copy split between the other two finders. */
function format(m) {
  const n = m.length;
  const a = [], b = [];
  for (let i = 0; i <= 5; i++) a.push(m[i][8]);
  a.push(m[7][8], m[8][8], m[8][7]);
  for (let i = 9; i < 15; i++) a.push(m[8][14 - i]);
  for (let i = 0; i < 8; i++) b.push(m[8][n - 1 - i]);
  for (let i = 8; i < 15; i++) b.push(m[n - 15 + i][8]);
  assert.deepEqual(a, b, 'both copies of the format bits agree');
  const bits = a.reduce((v, bit, i) => v | ((bit ? 1 : 0) << i), 0) ^ 0x5412;
  // A valid BCH(15,5) word: the remainder of the data times x^10 by 0x537 is the low ten bits.
  let r = bits >>> 10;
  for (let i = 0; i < 10; i++) r = (r << 1) ^ ((r >>> 9) * 0x537);
  assert.equal(r & 0x3ff, bits & 0x3ff, 'the format bits carry their error correction');
  return { level: ['M', 'L', 'H', 'Q'][bits >>> 13], mask: (bits >>> 10) & 7 };
}

function finderAt(m, r0, c0) {
  for (let dr = 0; dr < 7; dr++) for (let dc = 0; dc < 7; dc++) {
    const ring = dr === 0 || dr === 6 || dc === 0 || dc === 6;
    const core = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
    if (m[r0 + dr][c0 + dc] !== (ring || core)) return false;
  }
  return true;
}

test('each length gets the smallest version at M, then L, and a clear error beyond version 10', () => {
  // Byte capacities of versions 1 to 10 at level M, and the L capacity of version 10.
  const capM = [14, 26, 42, 62, 84, 106, 122, 152, 180, 213];
  capM.forEach((cap, i) => {
    const v = i + 1;
    const fits = QR.encode('x'.repeat(cap));
    assert.deepEqual([fits.version, fits.level, fits.size], [v, 'M', 17 + 4 * v], cap + ' bytes');
    if (v < 10) assert.equal(QR.encode('x'.repeat(cap + 1)).version, v + 1, cap + 1 + ' bytes');
  });
  // Too long for M: the smallest version at L (9-L holds 230 bytes, 10-L 271).
  for (const [len, v] of [[214, 9], [230, 9], [231, 10], [271, 10]]) {
    const q = QR.encode('x'.repeat(len));
    assert.deepEqual([q.version, q.level], [v, 'L'], len + ' bytes');
  }
  assert.throws(() => QR.encode('x'.repeat(272)), { message: 'QR 코드에 담기에는 너무 긴 주소입니다' });
  // Hangul counts in UTF-8 bytes: 5 characters are 15 bytes, one more than 1-M holds.
  assert.equal(QR.encode('김밥천국집').version, 2);
});

test('finders, timing lines and the dark module stand where a reader looks for them', () => {
  for (const text of ['01234567', 'http://192.168.0.10:8090/j/K7QM2X', 'x'.repeat(150)]) {
    const { modules: m, size: n, version } = QR.encode(text);
    assert.ok(finderAt(m, 0, 0) && finderAt(m, 0, n - 7) && finderAt(m, n - 7, 0), text);
    for (let i = 8; i < n - 8; i++) {
      assert.equal(m[6][i], i % 2 === 0);
      assert.equal(m[i][6], i % 2 === 0);
    }
    assert.equal(m[n - 8][8], true, 'the dark module');
    const f = format(m);
    assert.equal(f.level, QR.encode(text).level);
    assert.ok(f.mask >= 0 && f.mask < 8);
    if (version >= 7) assert.ok(m.every(row => row.length === n));
  }
});

/* Reads the codewords back out of a version 1 symbol: unmask, then walk the
   two-column stripes as the encoder filled them. */
function codewordsOf1(m) {
  const n = m.length, { mask } = format(m);
  const masks = [(r, c) => (r + c) % 2 === 0, r => r % 2 === 0, (r, c) => c % 3 === 0, (r, c) => (r + c) % 3 === 0,
    (r, c) => (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0, (r, c) => ((r * c) % 2) + ((r * c) % 3) === 0,
    (r, c) => (((r * c) % 2) + ((r * c) % 3)) % 2 === 0, (r, c) => (((r + c) % 2) + ((r * c) % 3)) % 2 === 0];
  const fixed = (r, c) => (r < 9 && c < 9) || (r < 9 && c >= n - 8) || (r >= n - 8 && c < 9) || r === 6 || c === 6;
  const bits = [];
  for (let right = n - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    const up = ((right + 1) & 2) === 0;
    for (let k = 0; k < n; k++) {
      const r = up ? n - 1 - k : k;
      for (let j = 0; j < 2; j++) {
        const c = right - j;
        if (!fixed(r, c)) bits.push(m[r][c] !== masks[mask](r, c));
      }
    }
  }
  const words = [];
  for (let i = 0; i + 8 <= bits.length; i += 8) words.push(bits.slice(i, i + 8).reduce((a, b) => (a << 1) | (b ? 1 : 0), 0));
  return words;
}

test('"01234567" at 1-M: one byte-mode segment of its eight bytes, the padding, and a correct error correction block', () => {
  const q = QR.encode('01234567');
  assert.deepEqual([q.version, q.level], [1, 'M']);
  const words = codewordsOf1(q.modules);
  assert.equal(words.length, 26);
  // Mode 0100, count 00001000, the bytes, terminator 0000, then the pad bytes EC 11 ...
  const data = [0x40, 0x83, 0x03, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x70, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11];
  assert.deepEqual(words.slice(0, 16), data);
  // The ten error correction words make the whole block a multiple of the generator:
  // evaluated at each root a^0 .. a^9 of the generator, the codeword polynomial is zero.
  const EXP = [], LOG = [];
  for (let i = 0, x = 1; i < 255; i++) { EXP[i] = x; LOG[x] = i; x <<= 1; if (x & 0x100) x ^= 0x11d; }
  const mul = (a, b) => (a && b ? EXP[(LOG[a] + LOG[b]) % 255] : 0);
  for (let i = 0; i < 10; i++) {
    let s = 0;
    for (const w of words) s = mul(s, EXP[i]) ^ w;
    assert.equal(s, 0, 'syndrome ' + i);
  }
});

test('the SVG holds one dark square per dark module, inside a quiet zone of four', () => {
  globalThis.document = {
    createElementNS: (ns, tag) => ({ tag, attrs: {}, kids: [], setAttribute(k, v) { this.attrs[k] = v; }, appendChild(k) { this.kids.push(k); } }),
    createTextNode: t => ({ text: t }),
  };
  globalThis.Node = Object;
  try {
    const q = QR.encode('hello');
    const svg = QR.svg('hello', '참여 링크 QR 코드');
    assert.equal(svg.attrs.viewBox, '0 0 ' + (q.size + 8) + ' ' + (q.size + 8));
    assert.equal(svg.attrs['aria-label'], '참여 링크 QR 코드');
    const d = svg.kids[1].attrs.d;
    const dark = q.modules.flat().filter(Boolean).length;
    assert.equal(d.split('M').length - 1, dark);
    assert.ok(d.startsWith('M4 4h1v1h-1z'), 'the top-left finder starts at the quiet zone');
  } finally {
    delete globalThis.document;
    delete globalThis.Node;
  }
});
