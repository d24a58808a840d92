// The page says what really happened: a screen that looked at another category
// follows a category draw, two people pressing at once read what happened instead
// of a refusal of a state they never saw, a draw with likes ahead asks for its
// confirmation (also on the next day), the result can be shared over plain http,
// an import says what went where, and offline buttons wait for the server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { dayShort } from '../../static/app/format.js';
import { URL, LAN_URL, PHONE, DESKTOP, newUser, closeBrowser, eventually, button, link, makeGroup, joinGroup, api, textOf, waitText, sleep, step, axeViolations } from './lib.mjs';

let A, B, C, g;
const state = (u, kind = 'meal') => api(u.page, '/api/g/' + g.id + '/state?kind=' + kind);
const toasts = u => u.page.locator('#toasts .toast').allTextContents();
const redToasts = u => u.page.locator('#toasts .toast.err').allTextContents();
const drawTab = async (u, base) => { await u.page.goto(base + '/#/g/' + g.id); await u.page.locator('#draw-result').waitFor(); };

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  C = await newUser(LAN_URL, { viewport: PHONE, reducedMotion: 'reduce', name: 'C' });
  await A.open('/');
  g = await makeGroup(A, '진실한 점심', [
    ['김밥천국', 'meal', '분식'], ['떡볶이', 'meal', '분식'], ['스시로', 'meal', '일식'], ['교동짬뽕', 'meal', '중식', '점심 특선 9,000원'],
    ['칼국수'], ['본죽'], ['설빙', 'dessert', '카페'], ['공차', 'dessert'],
  ], '민수');
  for (const [u, nick] of [[B, '지은'], [C, '도윤']]) { await u.open('/'); await joinGroup(u, g.code, nick); }
});
after(closeBrowser);

/* Holds the person's request until `first` has run: what two people pressing together look like. */
async function afterOthers(u, action, first) {
  await u.page.route('**/api/g/*/' + action, async route => { await first(); await route.continue(); }, { times: 1 });
}
async function spinsOver() {
  const st = await state(A);
  return st.spin && st.spin.status === 'open';
}

test('a screen showing another category follows a category draw, and may then choose freely', step(async () => {
  await drawTab(B, LAN_URL);
  await B.page.locator('#cat-filter').selectOption('일식');
  await waitText(B.page, '.hint', '1곳');
  await drawTab(A, URL);
  await A.page.locator('#cat-filter').selectOption('분식');
  await button(A.page, '뽑기').click();
  await eventually(spinsOver, 'the draw');
  // B counts and names the draw's pool: two 분식 places, not its own 일식 one.
  await eventually(async () => (await B.page.locator('#draw-result .fair').getAttribute('data-pool')) === '2', 'B to count the draw\'s pool');
  assert.match(await textOf(B.page, '#draw-result .fair'), /^‘분식’ 카테고리의 후보 2곳 중에서 뽑았습니다/);
  assert.equal(await B.page.locator('#cat-filter').inputValue(), '분식');
  // A choice made afterwards stays through the polls, which still bring the
  // 분식 draw. A poll starts only once the one before it was answered and
  // shown, so four requests of the state after the choice mean that at least
  // two polls were shown after it (the first may be the choice's own fetch).
  const asked = [];
  const count = r => { if (r.url().includes('/api/g/' + g.id + '/state')) asked.push(r.url()); };
  B.page.on('request', count);
  await B.page.locator('#cat-filter').selectOption('일식');
  await eventually(() => asked.length >= 4, 'four fetches of the state after the choice', 30000);
  B.page.off('request', count);
  assert.equal(await B.page.locator('#cat-filter').inputValue(), '일식');
  // What the screen shows is what it asked for: 일식 every time, never the draw's 분식 again.
  assert.deepEqual(asked.map(u => new globalThis.URL(u).searchParams.get('category')), asked.map(() => '일식'));
  await B.page.locator('#cat-filter').selectOption('');
}));

test('pressing 뽑기 just after someone else drew explains it, without a red refusal', step(async () => {
  // No dessert draw yet: both see 뽑기. A's draw lands first, so B's (a member's) is refused.
  await drawTab(B, LAN_URL);
  await B.page.getByRole('tab', { name: '디저트·커피' }).click();
  await button(B.page, '뽑기').waitFor();
  await afterOthers(B, 'spin', async () => assert.ok((await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'dessert', category: '' })).ok));
  await button(B.page, '뽑기').click();
  await waitText(B.page, '#toasts', '방금 다른 분이 먼저 뽑았습니다');
  assert.deepEqual(await redToasts(B), []);
  assert.ok(!(await toasts(B)).some(t => t.includes('싫어요가')), 'the refusal is not shown');
  // B's screen shows A's draw.
  await waitText(B.page, '#draw-result .name', (await state(A, 'dessert')).spin.name, 15000);
  await B.page.getByRole('tab', { name: '식사' }).click();
}));

test('a draw with likes ahead asks for its confirmation; pressing 확정 after someone else explains it', step(async () => {
  const spin = (await state(A)).spin;
  assert.ok((await api(C.page, '/api/g/' + g.id + '/vote', { spin_id: spin.id, vote: 1 })).ok);
  await drawTab(C, LAN_URL);
  await drawTab(B, LAN_URL);
  for (const u of [A, B, C]) await waitText(u.page, '.hint', '좋아요가 더 많습니다. 확정하면 기록에 남습니다.');
  // Everybody but the confirmer celebrates as well; C asked for reduced motion: no confetti there.
  for (const u of [A, C]) await u.page.evaluate(() => {
    window.__party = false;
    new MutationObserver(() => { if (document.querySelector('.confetti')) window.__party = true; }).observe(document.body, { childList: true });
  });
  await afterOthers(B, 'confirm', async () => assert.ok((await api(A.page, '/api/g/' + g.id + '/confirm', { spin_id: spin.id })).ok));
  await B.page.getByRole('button', { name: /확정하기$/ }).click();
  await waitText(B.page, '#toasts', '방금 다른 분이 먼저 확정했습니다');
  assert.deepEqual(await redToasts(B), []);
  assert.ok(!(await toasts(B)).some(t => t.includes('확정할 수 없는')), 'the refusal is not shown');
  // Everybody reads the confirmation in the same words as the confirmer.
  await waitText(C.page, '#toasts', '오늘의 식사를 ‘' + spin.name + '’');
  await eventually(() => A.page.evaluate(() => window.__party), 'A to celebrate');
  assert.equal(await C.page.evaluate(() => window.__party), false, 'no confetti with reduced motion');
}));

test('결과 공유 copies the message for the team chat, also over plain http', step(async () => {
  // A browser of its own reaches the server under a LAN name: plain http, no secure context.
  const port = new globalThis.URL(LAN_URL).port;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--host-resolver-rules=MAP lw-office.test 127.0.0.1'] });
  try {
    const page = await (await browser.newContext({ viewport: PHONE, locale: 'ko-KR' })).newPage();
    await page.goto('http://lw-office.test:' + port + '/');
    await page.waitForSelector('main :is(h1, h2)');
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    await api(page, '/api/join', { code: g.code, nick: '현우' });
    await page.goto('http://lw-office.test:' + port + '/#/g/' + g.id);
    // What the copy fallback puts on the clipboard: the text selected when it runs.
    await page.evaluate(() => {
      const real = document.execCommand.bind(document);
      document.execCommand = cmd => { if (cmd === 'copy') window.__copied = String(getSelection()) || document.activeElement.value; return real(cmd); };
    });
    await page.getByRole('button', { name: '결과 공유' }).click();
    await waitText(page, '#toasts', '단체방에 보낼 결과를 복사했습니다');
    const st = await state(A);
    const r = st.rests.find(x => x.name === st.confirmed.name && x.kind === 'meal');
    // The group, the day, the place, and the way in; the page's title is not repeated.
    const want = '[진실한 점심] ' + dayShort(st.confirmed.d) + ' 점심: ‘' + st.confirmed.name + '’' + (r.category ? '(' + r.category + ')' : '') +
      (r.memo ? ' · ' + r.memo : '') + ' · http://lw-office.test:' + port + '/j/' + g.code;
    assert.equal(await page.evaluate(() => window.__copied), want);
  } finally { await browser.close(); }
}));

test('the next day, an open draw with likes ahead is offered for confirmation as today\'s visit', step(async () => {
  // The dessert draw gets a like and is left open; then the day moves on under it.
  await drawTab(A, URL);
  await A.page.getByRole('tab', { name: '디저트·커피' }).click();
  const spin = (await state(A, 'dessert')).spin;
  assert.ok((await api(B.page, '/api/g/' + g.id + '/vote', { spin_id: spin.id, vote: 1 })).ok);
  await waitText(A.page, '.hint', '좋아요가 더 많습니다');
  execFileSync('sqlite3', [process.env.LW_DB, "UPDATE spins SET d = date('now', 'localtime', '-1 day'), ts = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-1 day') WHERE id = " + spin.id]);
  // The page saw the draw yesterday, as far as it remembers.
  await A.page.evaluate(([key, d]) => { const o = JSON.parse(localStorage.getItem(key)); o.d = d; localStorage.setItem(key, JSON.stringify(o)); },
    ['lw.open.' + g.id + '.dessert', execFileSync('date', ['-d', 'yesterday', '+%F']).toString().trim()]);
  await A.page.reload();
  const offer = await waitText(A.page, '.offer', '어제 뽑은 ' + '‘' + spin.name + '’');
  assert.ok(offer.includes('오늘 간 곳으로 기록에 남습니다'), offer);
  assert.deepEqual(await axeViolations(A.page), [], 'the offer');
  await A.page.getByRole('button', { name: '‘' + spin.name + '’ 오늘 간 곳으로 확정' }).click();
  const st = await eventually(async () => { const s = await state(A, 'dessert'); return s.confirmed ? s : false; }, 'the confirmation');
  assert.equal(st.confirmed.spin_id, spin.id);
  assert.equal(st.confirmed.d, st.now.slice(0, 10), 'recorded as today\'s visit');
  await A.page.locator('.offer').waitFor({ state: 'detached' });
  await A.page.getByRole('tab', { name: '식사' }).click();
}));

test('an import says how many went to each kind, and which rows were skipped and why', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/list');
  await A.page.getByLabel('붙여넣기').fill('스타벅스\t카페\n새집\t분식\n본죽\n새집\n안 가본 데 가기\n');
  await button(A.page, '붙여넣은 목록 미리 보기').click();
  await button(A.page, '5곳 가져오기').click();
  const said = await waitText(A.page, 'form .form-msg.ok', '2곳 추가: 식사 1곳, 디저트·커피 1곳(스타벅스).');
  assert.ok(said.includes('‘카페’') && said.includes('디저트·커피로 들어갑니다'), said);
  assert.ok(said.endsWith('3곳 건너뜀: 본죽(이미 목록에 있음), 새집(같은 이름이 두 번), 안 가본 데 가기(기본 후보).'), said);
}));

test('offline, the buttons that need the server wait; the page looks again as soon as the network is back', step(async () => {
  // The browser must believe it is online to begin with, or going offline and
  // back fires no event (a network namespace needs more than its loopback).
  assert.equal(await B.page.evaluate(() => navigator.onLine), true, 'navigator.onLine at the start');
  await drawTab(B, LAN_URL);
  await B.page.getByRole('tab', { name: '디저트·커피' }).click();
  await waitText(B.page, '#draw-result', '확정');
  assert.deepEqual(await axeViolations(B.page), [], 'a confirmed draw with its share button');
  await B.context.setOffline(true);
  await B.page.locator('.offline').waitFor({ state: 'visible', timeout: 5000 });
  const share = B.page.getByRole('button', { name: '결과 공유' });
  assert.equal(await share.isDisabled(), false, 'copying needs no server');
  assert.equal(await B.page.getByRole('tab', { name: '식사' }).isDisabled(), false);
  await B.page.getByRole('tab', { name: '식사' }).click();
  await link(B.page, '목록').click();
  await B.page.locator('main button').first().waitFor();
  const enabled = await B.page.evaluate(() => [...document.querySelectorAll('main button')].filter(b => !b.disabled && b.dataset.local === undefined).map(b => b.textContent.trim()));
  assert.deepEqual(enabled, [], 'buttons that need the server are disabled while offline');
  // Long enough offline for the pauses between tries to have grown past a few seconds.
  await sleep(4500);
  // Other screens do not watch the connection: their buttons stay usable (a failure says why).
  await B.page.goto(LAN_URL + '/#/');
  await button(B.page, '참여하기').click();
  await waitText(B.page, 'form .form-msg.err', '서버에 연결하지 못했습니다');
  assert.equal(await button(B.page, '참여하기').isDisabled(), false);
  await B.page.goto(LAN_URL + '/#/g/' + g.id + '/list');
  await B.page.locator('.offline').waitFor({ state: 'visible', timeout: 5000 });
  const back = Date.now();
  await B.context.setOffline(false);
  await B.page.locator('.offline').waitFor({ state: 'hidden', timeout: 1500 });
  assert.ok(Date.now() - back < 1500, 'back after ' + (Date.now() - back) + ' ms');
  assert.equal(await B.page.evaluate(() => [...document.querySelectorAll('main button')].filter(b => b.disabled).length), 0);
  // The browser logs each request it could not send while offline: expected here.
  B.errors.splice(0, B.errors.length, ...B.errors.filter(e => !e.includes('ERR_INTERNET_DISCONNECTED')));
}));

test('small things: toasts clear the group tabs, edit fields are labelled, a rename can be cancelled, chart labels fit, a repeated nick is refused', step(async () => {
  // A toast on a phone leaves the group's tabs visible.
  await drawTab(B, LAN_URL);
  await B.page.evaluate(async () => (await import('/app/feedback.js')).toast('알림이 그룹 탭을 가리지 않습니다'));
  const [t, nav] = await Promise.all([B.page.locator('#toasts .toast').first().boundingBox(), B.page.locator('.gnav').boundingBox()]);
  assert.ok(t.y + t.height <= nav.y, 'the toast ends at ' + (t.y + t.height) + ', the tabs start at ' + nav.y);

  // The inline edit shows what each field is.
  await A.page.goto(URL + '/#/g/' + g.id + '/list');
  await A.page.getByRole('button', { name: '본죽 수정' }).click();
  assert.deepEqual((await A.page.locator('form.edit-form label.mini > span').allTextContents()).map(s => s.trim()), ['이름', '카테고리', '설명']);
  assert.equal(await A.page.locator('form.edit-form').getByLabel('이름', { exact: true }).inputValue(), '본죽');
  assert.deepEqual(await axeViolations(A.page), [], 'the inline edit');
  await button(A.page, '취소').click();

  // A group whose only candidate is the unvisited place: its visit can be named in 기록, or not.
  const h = await makeGroup(A, '새로운 곳', [], '민수');
  assert.ok((await api(A.page, '/api/g/' + h.id + '/spin', { kind: 'meal', category: '' })).ok);
  const s1 = (await api(A.page, '/api/g/' + h.id + '/state?kind=meal')).spin;
  assert.ok((await api(A.page, '/api/g/' + h.id + '/vote', { spin_id: s1.id, vote: 1 })).ok);
  assert.ok((await api(A.page, '/api/g/' + h.id + '/confirm', { spin_id: s1.id })).ok);
  await A.page.goto(URL + '/#/g/' + h.id + '/history');
  await button(A.page, '이름 붙이기').click();
  await A.page.getByLabel('간 곳의 이름').waitFor();
  await button(A.page, '취소').click();
  await A.page.getByLabel('간 곳의 이름').waitFor({ state: 'detached' });
  assert.equal(await A.page.evaluate(() => document.activeElement.textContent.trim()), '이름 붙이기');

  // Chart labels at 390 px stand whole.
  await A.page.setViewportSize({ width: 390, height: 844 });
  await A.page.goto(URL + '/#/g/' + g.id + '/stats');
  await A.page.locator('.chart .lb').first().waitFor();
  const labels = await A.page.locator('.chart .lb').evaluateAll(ts => ts.map(t => t.textContent));
  assert.ok(labels.length && labels.every(l => !l.endsWith('…')), 'labels: ' + labels.join(' | '));
  await A.page.setViewportSize(DESKTOP);

  // Joining under a nick the group already has asks for another one before joining.
  const D = await newUser(LAN_URL, { viewport: PHONE, name: 'D' });
  await D.open('/#/join/' + g.code);
  await D.page.getByLabel('내 별명').fill('지은');
  await button(D.page, '참여하기').click();
  await waitText(D.page, 'form .form-msg.err', '이 그룹에는 이미 ‘지은’ 별명이 있습니다. 다른 별명을 입력하세요');
  for (const u of [A, B, C, D]) assert.deepEqual(u.errors, [], u.name);
}));
