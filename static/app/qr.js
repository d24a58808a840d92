// The QR encoder (byte mode, versions 1 to 10) and the QR code as SVG.
import { sv } from './dom.js';

/* ====================================================================
   QR code: byte mode, error correction M (L when M is too small),
   versions 1 to 10, with the mask of lowest penalty.
   ==================================================================== */
export const QR = (() => {
  // Per version: [error correction codewords per block, [[block count, data codewords per block], ...]]
  const BLOCKS = {
    M: [null, [10, [[1, 16]]], [16, [[1, 28]]], [26, [[1, 44]]], [18, [[2, 32]]], [24, [[2, 43]]],
        [16, [[4, 27]]], [18, [[4, 31]]], [22, [[2, 38], [2, 39]]], [22, [[3, 36], [2, 37]]], [26, [[4, 43], [1, 44]]]],
    L: [null, [7, [[1, 19]]], [10, [[1, 34]]], [15, [[1, 55]]], [20, [[1, 80]]], [26, [[1, 108]]],
        [18, [[2, 68]]], [20, [[2, 78]]], [24, [[2, 97]]], [30, [[2, 116]]], [18, [[2, 68], [2, 69]]]],
  };
  const LEVEL_BITS = { L: 1, M: 0 };
  const ALIGN = [null, [], [6, 18], [6, 22], [6, 26], [6, 30], [6, 34], [6, 22, 38], [6, 24, 42], [6, 26, 46], [6, 28, 50]];

  // Arithmetic in GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
  const EXP = new Uint8Array(512), LOG = new Uint8Array(256);
  for (let i = 0, x = 1; i < 255; i++) { EXP[i] = x; LOG[x] = i; x <<= 1; if (x & 0x100) x ^= 0x11d; }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];
  const mul = (a, b) => (a && b ? EXP[LOG[a] + LOG[b]] : 0);

  function generator(n) {           // coefficients, highest power first, leading 1
    let g = [1];
    for (let i = 0; i < n; i++) {
      const next = new Array(g.length + 1).fill(0);
      for (let j = 0; j < g.length; j++) { next[j] ^= g[j]; next[j + 1] ^= mul(g[j], EXP[i]); }
      g = next;
    }
    return g;
  }
  function remainder(data, n) {
    const gen = generator(n), r = new Array(n).fill(0);
    for (const byte of data) {
      const f = byte ^ r.shift();
      r.push(0);
      if (f) for (let j = 0; j < n; j++) r[j] ^= mul(gen[j + 1], f);
    }
    return r;
  }
  const dataCapacity = (v, lvl) => BLOCKS[lvl][v][1].reduce((s, [c, d]) => s + c * d, 0);

  function codewords(bytes, v, lvl) {
    const cap = dataCapacity(v, lvl);
    const bits = [];
    const put = (val, len) => { for (let i = len - 1; i >= 0; i--) bits.push((val >>> i) & 1); };
    put(4, 4);                                  // byte mode
    put(bytes.length, v < 10 ? 8 : 16);
    for (const b of bytes) put(b, 8);
    put(0, Math.min(4, cap * 8 - bits.length)); // terminator
    while (bits.length % 8) bits.push(0);
    const data = [];
    for (let i = 0; i < bits.length; i += 8) data.push(bits.slice(i, i + 8).reduce((a, b) => (a << 1) | b, 0));
    for (let pad = 0xec; data.length < cap; pad ^= 0xec ^ 0x11) data.push(pad);
    const [ecLen, groups] = BLOCKS[lvl][v];
    const blocks = [];
    let at = 0;
    for (const [count, len] of groups) for (let i = 0; i < count; i++) { blocks.push(data.slice(at, at + len)); at += len; }
    const ecs = blocks.map(b => remainder(b, ecLen));
    const out = [];
    const longest = Math.max(...blocks.map(b => b.length));
    for (let i = 0; i < longest; i++) for (const b of blocks) if (i < b.length) out.push(b[i]);
    for (let i = 0; i < ecLen; i++) for (const e of ecs) out.push(e[i]);
    return out;
  }

  const MASKS = [
    (r, c) => (r + c) % 2 === 0, (r, c) => r % 2 === 0, (r, c) => c % 3 === 0, (r, c) => (r + c) % 3 === 0,
    (r, c) => (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0, (r, c) => ((r * c) % 2) + ((r * c) % 3) === 0,
    (r, c) => (((r * c) % 2) + ((r * c) % 3)) % 2 === 0, (r, c) => (((r + c) % 2) + ((r * c) % 3)) % 2 === 0,
  ];
  function formatBits(lvl, mask) {
    const d = (LEVEL_BITS[lvl] << 3) | mask;
    let r = d;
    for (let i = 0; i < 10; i++) r = (r << 1) ^ ((r >>> 9) * 0x537);
    return ((d << 10) | r) ^ 0x5412;
  }
  function versionBits(v) {
    let r = v;
    for (let i = 0; i < 12; i++) r = (r << 1) ^ ((r >>> 11) * 0x1f25);
    return (v << 12) | r;
  }

  function matrix(words, v, lvl) {
    const n = v * 4 + 17;
    const m = Array.from({ length: n }, () => new Array(n).fill(false));
    const fixed = Array.from({ length: n }, () => new Array(n).fill(false));
    const set = (r, c, dark) => { m[r][c] = dark; fixed[r][c] = true; };
    for (const [r0, c0] of [[0, 0], [0, n - 7], [n - 7, 0]]) {
      for (let dr = -1; dr <= 7; dr++) for (let dc = -1; dc <= 7; dc++) {
        const r = r0 + dr, c = c0 + dc;
        if (r < 0 || c < 0 || r >= n || c >= n) continue;
        const ring = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6 && (dr === 0 || dr === 6 || dc === 0 || dc === 6);
        const core = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
        set(r, c, ring || core);
      }
    }
    for (let i = 8; i < n - 8; i++) { set(6, i, i % 2 === 0); set(i, 6, i % 2 === 0); }
    const al = ALIGN[v], last = al[al.length - 1];
    for (const r of al) for (const c of al) {
      if ((r === 6 && c === 6) || (r === 6 && c === last) || (r === last && c === 6)) continue;
      for (let dr = -2; dr <= 2; dr++) for (let dc = -2; dc <= 2; dc++) set(r + dr, c + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
    }
    for (let i = 0; i < 9; i++) { fixed[8][i] = true; fixed[i][8] = true; }
    for (let i = 0; i < 8; i++) { fixed[8][n - 1 - i] = true; fixed[n - 1 - i][8] = true; }
    set(n - 8, 8, true);
    if (v >= 7) {
      const vb = versionBits(v);
      for (let i = 0; i < 18; i++) {
        const dark = ((vb >>> i) & 1) === 1, a = n - 11 + (i % 3), b = Math.floor(i / 3);
        set(b, a, dark); set(a, b, dark);
      }
    }
    // Data, in two-column stripes from the right, upwards then downwards.
    let bit = 0;
    const total = words.length * 8;
    for (let right = n - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      const up = ((right + 1) & 2) === 0;
      for (let k = 0; k < n; k++) {
        const r = up ? n - 1 - k : k;
        for (let j = 0; j < 2; j++) {
          const c = right - j;
          if (fixed[r][c]) continue;
          if (bit < total) m[r][c] = ((words[bit >>> 3] >>> (7 - (bit & 7))) & 1) === 1;
          bit++;
        }
      }
    }
    let best = null, bestScore = Infinity;
    for (let mask = 0; mask < 8; mask++) {
      const t = m.map(row => row.slice());
      for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (!fixed[r][c] && MASKS[mask](r, c)) t[r][c] = !t[r][c];
      const fb = formatBits(lvl, mask);
      const b = i => ((fb >>> i) & 1) === 1;
      for (let i = 0; i <= 5; i++) t[i][8] = b(i);
      t[7][8] = b(6); t[8][8] = b(7); t[8][7] = b(8);
      for (let i = 9; i < 15; i++) t[8][14 - i] = b(i);
      for (let i = 0; i < 8; i++) t[8][n - 1 - i] = b(i);
      for (let i = 8; i < 15; i++) t[n - 15 + i][8] = b(i);
      t[n - 8][8] = true;
      const s = penalty(t);
      if (s < bestScore) { bestScore = s; best = t; }
    }
    return best;
  }

  function penalty(m) {
    const n = m.length;
    let p = 0, dark = 0;
    for (let pass = 0; pass < 2; pass++) {
      for (let i = 0; i < n; i++) {
        const line = [];
        for (let j = 0; j < n; j++) line.push(pass ? m[j][i] : m[i][j]);
        let run = 1;
        for (let j = 1; j <= n; j++) {
          if (j < n && line[j] === line[j - 1]) run++;
          else { if (run >= 5) p += run - 2; run = 1; }
        }
        const light = j => j < 0 || j >= n || !line[j];
        for (let j = 0; j + 7 <= n; j++) {
          if (line[j] && !line[j + 1] && line[j + 2] && line[j + 3] && line[j + 4] && !line[j + 5] && line[j + 6]) {
            if ((light(j - 1) && light(j - 2) && light(j - 3) && light(j - 4)) ||
                (light(j + 7) && light(j + 8) && light(j + 9) && light(j + 10))) p += 40;
          }
        }
      }
    }
    for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) {
      if (m[r][c]) dark++;
      if (r + 1 < n && c + 1 < n && m[r][c] === m[r][c + 1] && m[r][c] === m[r + 1][c] && m[r][c] === m[r + 1][c + 1]) p += 3;
    }
    p += 10 * Math.floor(Math.abs(dark * 100 / (n * n) - 50) / 5);
    return p;
  }

  /* Returns {version, level, size, modules} where modules[row][col] is true for dark. */
  function encode(text) {
    const bytes = Array.from(new TextEncoder().encode(String(text)));
    for (const lvl of ['M', 'L']) {
      for (let v = 1; v <= 10; v++) {
        const need = 4 + (v < 10 ? 8 : 16) + bytes.length * 8;
        if (need <= dataCapacity(v, lvl) * 8) {
          const modules = matrix(codewords(bytes, v, lvl), v, lvl);
          return { version: v, level: lvl, size: modules.length, modules };
        }
      }
    }
    throw new Error('QR 코드에 담기에는 너무 긴 주소입니다');
  }

  function svg(text, label) {
    const q = encode(text), n = q.size, quiet = 4;
    let d = '';
    for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (q.modules[r][c]) d += 'M' + (c + quiet) + ' ' + (r + quiet) + 'h1v1h-1z';
    return sv('svg', { viewBox: '0 0 ' + (n + 2 * quiet) + ' ' + (n + 2 * quiet), role: 'img', 'aria-label': label, 'shape-rendering': 'crispEdges', 'data-qr-size': n },
      sv('rect', { width: n + 2 * quiet, height: n + 2 * quiet, fill: '#fff' }),
      sv('path', { d, fill: '#000' }));
  }
  return { encode, svg };
})();
