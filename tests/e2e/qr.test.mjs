// The page draws the join link as a QR code with its own encoder. Every symbol it
// makes must read back, through jsQR (a widely used decoder from npm), as exactly
// the text given, and the symbol's format word must name the level the encoder chose.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { decodeModules as decode, formatLevel, readDrawnQr } from './qr-read.mjs';
import { URL, newUser, closeBrowser, waitText, makeGroup } from './lib.mjs';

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
    const q = await u.page.evaluate(async t => (await import('/app/qr.js')).QR.encode(t), text);
    const got = decode(q.modules);
    assert.ok(got, 'jsQR reads the symbol of ' + JSON.stringify(text));
    assert.equal(Buffer.from(got.binaryData).toString('utf8'), text);
    assert.equal(got.version, q.version);
    assert.equal(q.modules.length, 17 + 4 * q.version);
    assert.equal(formatLevel(q.modules), q.level);
    // Byte mode throughout, as the encoder promises.
    assert.deepEqual([...new Set(got.chunks.map(c => c.type))], ['byte']);
    seen.add(q.version + q.level);
  }
  for (let v = 1; v <= 10; v++) assert.ok(seen.has(v + 'M'), 'version ' + v + ' at level M was exercised');
  assert.ok([...seen].some(s => s.endsWith('L')), 'level L was exercised');
  // Too long for version 10 at level L: a clear error, not a broken symbol.
  const err = await u.page.evaluate(async () => { const { QR } = await import('/app/qr.js'); try { QR.encode('x'.repeat(300)); return null; } catch (e) { return e.message; } });
  assert.match(err, /너무 긴/);
  assert.deepEqual(u.errors, []);
  await u.context.close();
});

test('a known symbol: "01234567" is one byte-mode segment of its eight bytes at 1-M', async () => {
  const u = await newUser(URL);
  await u.open('/');
  const q = await u.page.evaluate(async () => (await import('/app/qr.js')).QR.encode('01234567'));
  assert.equal(q.version, 1);
  assert.equal(q.level, 'M');
  assert.equal(formatLevel(q.modules), 'M');
  const got = decode(q.modules);
  assert.ok(got);
  assert.equal(got.version, 1);
  assert.deepEqual(got.chunks.map(c => [c.type, c.bytes]), [['byte', [0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37]]]);
  assert.deepEqual(Array.from(got.binaryData), [0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37]);
  await u.context.close();
});

test('a damaged symbol still reads: the error correction words are right', async () => {
  // Level M restores about 15 % of the codewords; a wrong Reed-Solomon block
  // would read only while undamaged. A 5x5 blot in the data area of a
  // version 4 symbol costs a few codewords, well inside what M repairs.
  const u = await newUser(URL);
  await u.open('/');
  const text = 'http://192.168.0.10:8090/j/K7QM2X?from=qr-test';
  const q = await u.page.evaluate(async t => (await import('/app/qr.js')).QR.encode(t), text);
  assert.equal(q.level, 'M');
  const n = q.modules.length;
  const blotted = q.modules.map((row, r) => row.map((v, c) => (r >= n - 12 && r < n - 7 && c >= n - 12 && c < n - 7 ? !v : v)));
  const got = decode(blotted);
  assert.ok(got, 'jsQR reads the damaged symbol');
  assert.equal(got.data, text);
  await u.context.close();
});

test('the QR code on the group screen, as drawn, reads as the join link', async () => {
  const u = await newUser(URL);
  await u.open('/');
  const g = await makeGroup(u, 'QR 확인');
  await u.page.goto(URL + '/#/g/' + g.id + '/info');
  const svg = u.page.locator('.qr svg');
  await svg.waitFor();
  const got = await readDrawnQr(svg);
  assert.ok(got, 'jsQR reads the drawn QR code');
  assert.match(got.data, new RegExp('/j/' + g.code + '$'));
  await waitText(u.page, 'main', g.code);
  assert.ok((await u.page.locator('main').textContent()).includes(got.data), 'the link under the code is the one it carries');
  await u.context.close();
});
