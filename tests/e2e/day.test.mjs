// A day at the office without surprises: the claim about the draw holds after a
// filter change, an own spreadsheet is previewed, steered, imported as shown and
// undone, members are fixed, one deleted group comes back alone, a short PIN is
// asked about, the shared result reads well, and the add form starts afresh.
// Every text met is checked against the page's one voice (voice.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { URL, LAN_URL, PHONE, DESKTOP, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, textOf, waitText, step, axeViolations } from './lib.mjs';
import { voiceFaultsOf } from './voice.mjs';

let A, B, g, dir;
const state = (u, q = '?kind=meal') => api(u.page, '/api/g/' + g.id + '/state' + q);
const drawTab = async (u, base) => { await u.page.goto(base + '/#/g/' + g.id); await u.page.locator('#draw-result').waitFor(); };
// Every text of the page that a person can read now.
const shownTexts = u => u.page.evaluate(() => [...document.querySelectorAll('main *, #toasts *, dialog *')]
  .filter(n => n.childNodes.length && [...n.childNodes].some(c => c.nodeType === 3 && c.textContent.trim()))
  .map(n => [...n.childNodes].filter(c => c.nodeType === 3).map(c => c.textContent).join('').trim()));
const voiceChecked = async u => assert.deepEqual(voiceFaultsOf(await shownTexts(u)), [], u.name);

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  await A.open('/');
  g = await makeGroup(A, '하루 점심', [
    ['김밥천국', 'meal', '한식'], ['국밥집', 'meal', '한식'], ['백반집', 'meal', '한식'],
    ['홍콩반점', 'meal', '중식', '짬뽕 맛집'], ['짬뽕집', 'meal', '중식'], ['딤섬집', 'meal', '중식'],
  ], '민수');
  await B.open('/');
  await joinGroup(B, g.code, '지은');
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lw-day-'));
});
after(async () => { fs.rmSync(dir, { recursive: true, force: true }); await closeBrowser(); });

test('the claim, the count and the reel describe the draw, whatever filter the screen shows', step(async () => {
  assert.ok((await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' })).ok);
  const drawn = (await state(A)).draw_names;
  assert.equal(drawn.length, 7, 'six places and the unvisited one');
  await drawTab(B, LAN_URL);
  await eventually(async () => (await B.page.locator('#draw-result .fair').getAttribute('data-pool')) === '7', 'the draw\'s pool');
  await B.page.locator('#cat-filter').selectOption('한식');
  await waitText(B.page, '.filter-note', '고른 카테고리는 다음 뽑기에 씁니다: ‘한식’ 카테고리의 후보 3곳');
  assert.equal(await B.page.locator('#draw-result .fair').getAttribute('data-pool'), '7');
  assert.match(await textOf(B.page, '#draw-result .fair'), /^후보 7곳 중에서 뽑았습니다/);
  // The reel around the winner holds names of the draw's pool only.
  const reel = (await B.page.locator('.stage .slot-row span, .stage .wheel-names li').allTextContents()).map(t => t.trim()).filter(t => t && t !== '?');
  assert.ok(reel.length && reel.every(n => drawn.includes(n)), 'reel: ' + reel.join(', '));
  await waitText(B.page, 'main h2', '다음 뽑기의 후보');
  await voiceChecked(B);
  await B.page.locator('#cat-filter').selectOption('');
  await B.page.locator('.filter-note').waitFor({ state: 'hidden' });
}));
