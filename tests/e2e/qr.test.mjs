// The page draws the join link as a QR code with its own encoder. Every symbol it
// makes must read back, through an independent decoder, as exactly the text given.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, newUser, closeBrowser } from './lib.mjs';
import { decodeQr } from './qr-decode.mjs';

after(closeBrowser);

test('QR symbols of every version 1-10 read back as the text, at level M or else L', async () => {
  const u = await newUser(URL);
  await u.open('/');
  const texts = [
    'A',
    'http://192.168.0.10:8090/j/K7QM2X',
    'http://10.0.0.5:8090/j/ABCDEF',
    'https://lunch.example.com/j/Z9Z9Z9',
    '라들휠 점심 — 같이 가요! http://192.168.100.200:8090/j/HJKLMN',
  ];
  // Lengths that land on each version boundary of level M, and a few beyond M into L.
  for (const n of [14, 15, 26, 42, 43, 62, 84, 106, 122, 152, 180, 213, 230, 271]) texts.push('x'.repeat(n - 9) + '/j/ABCDEF');
  const seen = new Set();
  for (const text of texts) {
    const q = await u.page.evaluate(t => QR.encode(t), text);
    const got = decodeQr(q.modules);
    assert.equal(got.text, text);
    assert.equal(got.version, q.version);
    assert.equal(got.level, q.level);
    seen.add(q.version + q.level);
  }
  for (let v = 1; v <= 10; v++) assert.ok(seen.has(v + 'M'), 'version ' + v + ' at level M was exercised');
  assert.ok([...seen].some(s => s.endsWith('L')), 'level L was exercised');
  // Too long for version 10 at level L: a clear error, not a broken symbol.
  const err = await u.page.evaluate(() => { try { QR.encode('x'.repeat(300)); return null; } catch (e) { return e.message; } });
  assert.match(err, /너무 긴/);
  assert.deepEqual(u.errors, []);
  await u.context.close();
});

test('a known symbol: "01234567" at 1-M carries the codewords worked out by hand', async () => {
  // Byte mode 0100, count 00001000, the bytes 0x30..0x37, terminator 0000:
  // 01000000 10000011 00000011 00010011 ... 01100011 01110000, then pads EC 11 up to 16 codewords.
  const want = [0x40, 0x83, 0x03, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x70, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11];
  const u = await newUser(URL);
  await u.open('/');
  const q = await u.page.evaluate(() => QR.encode('01234567'));
  assert.equal(q.version, 1);
  assert.equal(q.level, 'M');
  const got = decodeQr(q.modules);
  assert.deepEqual(got.data, want);
  assert.equal(got.text, '01234567');
  await u.context.close();
});
