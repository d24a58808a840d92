// The draw is live: every screen with the group open starts spinning soon after
// the tap and all of them come to rest together, on the server's clock; votes
// reach the other screens within about a second. Three browsers on one machine
// share its clock, so the moments they record (Date.now()) compare directly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, PHONE, DESKTOP, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, sleep, step } from './lib.mjs';

// How far apart the screens may come to rest, and how late a screen may start
// spinning or show a vote (polling once a second, plus the time of a request
// on a busy test machine).
const SPREAD_MS = 250;
const FOLLOW_MS = 1500;

let A, B, C, g;
const rounds = [];

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  C = await newUser(LAN_URL, { viewport: PHONE, colorScheme: 'dark', name: 'C' });
  await A.open('/');
  g = await makeGroup(A, '실시간 점심', [['김밥천국', 'meal', '분식', '참치김밥'], ['본죽'], ['스시로', 'meal', '일식'], ['칼국수'], ['순대국']], '민수');
  await B.open('/');
  await joinGroup(B, g.code, '지은');
  await C.open('/');
  await joinGroup(C, g.code, '도윤');
});
after(async () => {
  // The measured figures, for the record of each run.
  if (rounds.length) console.log('e2e live: ' + rounds.map(r => r.label + ': ' + (r.spread === undefined ? '' : 'landed ' + r.spread + ' ms apart, ') + 'followed ' + r.follow + ' ms after the tap').join('; '));
  await closeBrowser();
});

/* Records, in the page, when a stage starts to spin (Date.now()), from now on. */
function watchStarts(page) {
  return page.evaluate(() => {
    window.__starts = [];
    if (window.__startObserver) return;
    window.__startObserver = new MutationObserver(records => {
      for (const r of records)
        if (r.attributeName === 'data-spinning' && r.target.dataset.spinning === 'true') window.__starts.push(Date.now());
    });
    window.__startObserver.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-spinning'] });
  });
}
const firstStart = page => page.evaluate(() => window.__starts[0] ?? null);

/* The moment (Date.now()) the page's stage came to rest on that spin. */
function landedAt(page, spinId) {
  return eventually(async () => {
    const s = page.locator('.stage').first();
    if ((await s.getAttribute('data-landed-spin')) !== String(spinId)) return false;
    return Number(await s.getAttribute('data-landed-at'));
  }, 'spin ' + spinId + ' to land', 20000);
}
async function newSpin(oldId) {
  return eventually(async () => {
    const st = await api(A.page, '/api/g/' + g.id + '/state?kind=meal');
    return st.spin && st.spin.id !== oldId ? st.spin : false;
  }, 'a new spin on the server');
}
/* Waits (checking every 20 ms in the page) until the vote button shows that count. */
const voteCount = (page, cls, n) => page.waitForFunction(([cls, n]) => {
  const b = document.querySelector('.vote.' + cls + ' .n');
  return b && b.textContent.trim() === String(n);
}, [cls, n], { polling: 20, timeout: 5000 });
const shownName = page => page.locator('#draw-result .name').first().textContent().then(t => t.trim());

test('a spin lands on every open screen within 250 ms, and the others start within about a second', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id);
  await B.page.goto(LAN_URL + '/#/g/' + g.id);
  await button(A.page, '뽑기').waitFor();
  await button(B.page, '뽑기').waitFor().catch(() => {});   // a member may draw too; only the stage matters here
  await B.page.locator('.stage').waitFor();
  await watchStarts(B.page);

  const tapAt = Date.now();
  await button(A.page, '뽑기').click();
  const spin = await newSpin(null);
  const [a, b] = await Promise.all([landedAt(A.page, spin.id), landedAt(B.page, spin.id)]);
  const started = await firstStart(B.page);
  assert.ok(started, 'the colleague\'s screen spun');
  rounds.push({ label: 'first', spread: Math.abs(a - b), follow: started - tapAt });
  assert.equal(await shownName(A.page), spin.name);
  assert.equal(await shownName(B.page), spin.name);
  assert.ok(Math.abs(a - b) <= SPREAD_MS, 'landed ' + Math.abs(a - b) + ' ms apart');
  assert.ok(started - tapAt <= FOLLOW_MS, 'the colleague\'s screen started ' + (started - tapAt) + ' ms after the tap');

  // The one who drew finds the focus on the result.
  assert.equal(await A.page.evaluate(() => document.activeElement && document.activeElement.id), 'draw-result');
}));

test('repeated re-draws stay together', step(async () => {
  for (let i = 0; i < 2; i++) {
    const old = (await api(A.page, '/api/g/' + g.id + '/state?kind=meal')).spin.id;
    await watchStarts(B.page);
    const tapAt = Date.now();
    await button(A.page, '다시 뽑기').click();
    const spin = await newSpin(old);
    const at = await Promise.all([A, B].map(u => landedAt(u.page, spin.id)));
    const spread = Math.max(...at) - Math.min(...at);
    const follow = (await firstStart(B.page)) - tapAt;
    rounds.push({ label: 're-draw ' + (i + 1), spread, follow });
    assert.ok(spread <= SPREAD_MS, 're-draw ' + (i + 1) + ' landed ' + spread + ' ms apart');
    assert.ok(follow <= FOLLOW_MS, 're-draw ' + (i + 1) + ': the last screen started ' + follow + ' ms after the tap');
  }
}));

test('a vote shows on the other screens within about a second, and the voter keeps the focus', step(async () => {
  const up = B.page.locator('.vote.up');
  await up.focus();
  const t0 = Date.now();
  await B.page.keyboard.press('Enter');
  await voteCount(A.page, 'up', 1);
  const took = Date.now() - t0;
  rounds.push({ label: 'vote', follow: took });
  assert.ok(took <= FOLLOW_MS, 'the vote showed after ' + took + ' ms');
  await eventually(async () => (await up.getAttribute('aria-pressed')) === 'true', 'the like to be marked');
  // Still on a control of the draw, not thrown back to the page's start.
  const focus = await B.page.evaluate(() => {
    const a = document.activeElement;
    return { body: a === document.body, up: a.matches('.vote.up'), inBar: !!a.closest('#draw-bar') };
  });
  assert.equal(focus.body, false, 'focus did not fall to the page');
  assert.ok(focus.up, 'focus stays on the pressed like');

  // And the other way round.
  const t1 = Date.now();
  await A.page.locator('.vote.down').click();
  await voteCount(B.page, 'down', 1);
  assert.ok(Date.now() - t1 <= FOLLOW_MS, 'the dislike showed after ' + (Date.now() - t1) + ' ms');
  for (const u of [A, B]) assert.deepEqual(u.errors, []);
}));

test('a screen opened during the spin skips ahead and lands with the others', step(async () => {
  const old = (await api(A.page, '/api/g/' + g.id + '/state?kind=meal')).spin.id;
  await watchStarts(B.page);
  const tapAt = Date.now();
  await button(A.page, '다시 뽑기').click();
  const spin = await newSpin(old);
  // Well into the spin, a third colleague opens the group.
  await sleep(Math.max(0, tapAt + 1500 - Date.now()));
  await C.page.goto(LAN_URL + '/#/g/' + g.id);
  const [a, b, c] = await Promise.all([landedAt(A.page, spin.id), landedAt(B.page, spin.id), landedAt(C.page, spin.id)]);
  const spread = Math.max(a, b, c) - Math.min(a, b, c);
  rounds.push({ label: 'late screen', spread, follow: (await firstStart(B.page)) - tapAt });
  for (const p of [A.page, B.page, C.page]) assert.equal(await shownName(p), spin.name);
  assert.deepEqual(C.errors, []);
  assert.ok(spread <= SPREAD_MS, 'landed within ' + spread + ' ms (' + [a - tapAt, b - tapAt, c - tapAt].join(', ') + ' ms after the tap)');
}));
