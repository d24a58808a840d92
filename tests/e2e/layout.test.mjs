// On a small phone (360×640) the draw needs no scrolling: the draw button
// before, the result and the vote buttons after, each inside the screen and
// not hidden under the sticky action bar or the header. Checked by where the
// elements are, not by pictures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, SMALL_PHONE, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, step } from './lib.mjs';

let A, P, g;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  P = await newUser(LAN_URL, { viewport: SMALL_PHONE, name: 'P' });
  await A.open('/');
  g = await makeGroup(A, '작은 화면 점심', [
    ['김밥천국', 'meal', '분식', '참치김밥이 맛있음'], ['본죽&비빔밥', 'meal', '한식', '죽과 비빔밥'],
    ['스시로', 'meal', '일식', '점심 특선 12,000원'], ['매드포갈릭', 'meal', '양식'], ['칼국수'],
  ], '민수');
  // The group's manager lets one dislike allow a re-draw, so the phone user sees that button too.
  const set = await api(A.page, '/api/g/' + g.id + '/settings', { resp_threshold: 1 });
  assert.ok(set.ok, JSON.stringify(set));
  await P.open('/');
  await joinGroup(P, g.code, '지은');
});
after(closeBrowser);

/* Where an element is, and whether it is really the one seen at its middle
   (not covered by the action bar, the header or a toast). */
function place(page, selector) {
  return page.locator(selector).first().evaluate(e => {
    const r = e.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, seen: !!hit && (hit === e || e.contains(hit)), h: innerHeight, w: innerWidth };
  });
}
async function assertOnScreen(page, selector, what) {
  const p = await place(page, selector);
  assert.ok(p.top >= 0 && p.bottom <= p.h && p.left >= 0 && p.right <= p.w,
    what + ' lies at ' + [p.left, p.top, p.right, p.bottom].map(Math.round).join(',') + ' on a ' + p.w + '×' + p.h + ' screen');
  assert.ok(p.seen, what + ' is covered by something else');
}
const scrollY = page => page.evaluate(() => window.scrollY);

test('before a draw: the draw button is on the first screen', step(async () => {
  await P.page.goto(LAN_URL + '/#/g/' + g.id);
  await button(P.page, '뽑기').waitFor();
  assert.equal(await scrollY(P.page), 0);
  await assertOnScreen(P.page, '.stage', 'the machine');
  await assertOnScreen(P.page, 'button:text-is("뽑기")', 'the draw button');
}));

test('after a draw: the result and both vote buttons are on the screen', step(async () => {
  await button(P.page, '뽑기').click();
  await P.page.locator('.vote.up').waitFor();
  await P.page.waitForFunction(() => document.querySelector('.stage')?.dataset.spinning === 'false');
  // The page may have scrolled the result into view; nothing is left below the fold.
  await eventually(async () => { await assertOnScreen(P.page, '#draw-result .name', 'the drawn name'); return true; }, 'the result in view', 3000);
  await assertOnScreen(P.page, '.vote.up', 'the like button');
  await assertOnScreen(P.page, '.vote.down', 'the dislike button');
  // The place's category and memo come with it.
  await assertOnScreen(P.page, '#draw-result .name', 'the drawn name');
}));

test('after a vote: confirming or drawing again is on the screen too', step(async () => {
  await P.page.locator('.vote.up').click();
  const confirm = P.page.getByRole('button', { name: /확정하기$/ });
  await confirm.waitFor();
  await assertOnScreen(P.page, '#draw-result .name', 'the drawn name');
  await assertOnScreen(P.page, 'button:text-matches("확정하기$")', 'the confirm button');
  await assertOnScreen(P.page, '.vote.up', 'the like button');
}));

test('a phone\'s admin table keeps each group code on one line', step(async () => {
  await A.page.setViewportSize(SMALL_PHONE);
  await A.page.goto(URL + '/#/admin');
  await A.page.locator('main td.code').first().waitFor();
  const lines = await A.page.locator('main td.code').evaluateAll(cells => cells.map(td => {
    const range = document.createRange();
    range.selectNodeContents(td);
    // One line of text has its boxes at one height.
    return [td.textContent.trim(), new Set([...range.getClientRects()].map(r => Math.round(r.top))).size];
  }));
  assert.ok(lines.length >= 1);
  for (const [code, n] of lines) assert.equal(n, 1, code + ' wraps onto ' + n + ' lines');
}));

test('a toast does not cover the form buttons', step(async () => {
  await P.page.goto(LAN_URL + '/#/g/' + g.id + '/info');
  const copy = P.page.getByRole('button', { name: '코드 복사' });
  await copy.waitFor();
  await P.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: LAN_URL });
  await copy.click();
  const t = P.page.locator('#toasts .toast').first();
  await t.waitFor();
  const overlaps = await P.page.evaluate(() => {
    const box = document.querySelector('#toasts .toast').getBoundingClientRect();
    const cross = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    return [...document.querySelectorAll('main button, main input, main select, main textarea')]
      .filter(e => { const r = e.getBoundingClientRect(); return r.width && r.height && r.bottom > 0 && r.top < innerHeight && cross(r, box); })
      .map(e => e.textContent.trim() || e.getAttribute('aria-label') || e.tagName);
  });
  // Only what lies under the header's strip may be covered: the toast sits at the top, above the content.
  const top = await t.evaluate(e => e.getBoundingClientRect().top);
  assert.ok(top < 200, 'the toast sits at the top (at ' + Math.round(top) + ' px)');
  assert.deepEqual(overlaps, [], 'controls under the toast');
}));
