// Reading the page's QR codes back through jsQR, a widely used decoder from npm
// that shares nothing with the page's encoder.
import jsQR from 'jsqr';

// An RGBA picture of the modules: a quiet zone of four, scale pixels a module.
function picture(modules, scale = 4, quiet = 4) {
  const n = modules.length, side = (n + 2 * quiet) * scale;
  const px = new Uint8ClampedArray(side * side * 4).fill(255);
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) {
    if (!modules[r][c]) continue;
    for (let y = 0; y < scale; y++) for (let x = 0; x < scale; x++) {
      const i = (((r + quiet) * scale + y) * side + (c + quiet) * scale + x) * 4;
      px[i] = px[i + 1] = px[i + 2] = 0;
    }
  }
  return { px, side };
}

/* jsQR's reading of a module matrix (modules[row][col], true for dark), or null.
   Only as it is: a symbol that reads only mirrored or inverted is broken. */
export function decodeModules(modules) {
  const { px, side } = picture(modules);
  return jsQR(px, side, side, { inversionAttempts: 'dontInvert' });
}

/* The error correction level from the format word beside the top-left finder,
   matched against the 32 valid words (BCH(15,5), masked with 101010000010010). */
export function formatLevel(m) {
  let word = 0;
  const bit = (i, v) => { if (v) word |= 1 << i; };
  for (let i = 0; i <= 5; i++) bit(i, m[i][8]);
  bit(6, m[7][8]); bit(7, m[8][8]); bit(8, m[8][7]);
  for (let i = 9; i <= 14; i++) bit(i, m[8][14 - i]);
  for (let d = 0; d < 32; d++) {
    let rem = d << 10;
    for (let b = 14; b >= 10; b--) if (rem & (1 << b)) rem ^= 0b10100110111 << (b - 10);
    if ((((d << 10) | rem) ^ 0b101010000010010) === word) return { 1: 'L', 0: 'M', 3: 'Q', 2: 'H' }[d >> 3];
  }
  return null;
}

/* The QR code as the user sees it: the page's SVG rasterised by the browser
   itself, then read by jsQR. Returns jsQR's result (data, version, chunks) or null. */
export async function readDrawnQr(svgLocator, side = 400) {
  const data = await svgLocator.evaluate(async (node, side) => {
    const img = new Image();
    img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(new XMLSerializer().serializeToString(node));
    await img.decode();
    const c = document.createElement('canvas');
    c.width = c.height = side;
    const g = c.getContext('2d');
    g.fillStyle = '#fff';
    g.fillRect(0, 0, side, side);
    g.drawImage(img, 0, 0, side, side);
    return Array.from(g.getImageData(0, 0, side, side).data);
  }, side);
  return jsQR(Uint8ClampedArray.from(data), side, side, { inversionAttempts: 'dontInvert' });
}
