// What the result tells and the small things around the draw: the place's
// category and memo with the fair chance, the particles of Korean, the
// category menu, the sound switch, confetti, the manual inside the page and
// the statistics tab without a connection.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, PHONE, newUser, closeBrowser, eventually, button, link, makeGroup, joinGroup, api, textOf, waitText, step } from './lib.mjs';

let A, B, g;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  await A.open('/');
  g = await makeGroup(A, '자세히 점심', [
    ['김밥천국', 'meal', '분식', '참치김밥이 맛있음'], ['떡볶이', 'meal', '분식'], ['스시로', 'meal', '일식', '점심 특선 12,000원'],
    ['칼국수'], ['스타벅스', 'dessert', '카페', '커피'],
  ], '');
  await B.open('/');
  await joinGroup(B, g.code, '지은');
});
after(closeBrowser);

test('particles follow the last sound of the word', step(async () => {
  const cases = [
    ['김밥천국', '으로', '으로'], ['스시로', '으로', '로'], ['서울', '으로', '로'], ['본죽&비빔밥', '로', '으로'],
    ['안 가본 데 가기', '으로', '로'], ['매드포갈릭', '로', '으로'], ['칼국수', '을', '를'], ['김밥천국', '를', '을'],
    ['스시로', '이', '가'], ['본죽', '가', '이'], ['스타벅스', '은', '는'], ['본죽', '는', '은'], ['투썸', '와', '과'],
    ['카페', '과', '와'], ['‘본죽’', '을', '을'], ['1', '으로', '로'], ['3', '로', '으로'], ['Mall', '으로', '로'],
    // A bracket at the end is passed over; English words as they are read in Korean.
    ['놀부부대찌개(역삼)', '을', '를'], ['놀부부대찌개(역삼)', '으로', '로'], ['본죽 (강남점)', '을', '을'], ['Steak', '을', '를'],
    ['Shake Shack', '를', '을'], ['Blue Bottle', '은', '은'], ['Blue Bottle', '으로', '로'], ['Outback', '를', '을'], ['Street', '을', '를'],
  ];
  const got = await A.page.evaluate(async cs => { const { josa } = await import('/app/josa.js'); return cs.map(([w, p]) => josa(w, p)); }, cases);
  assert.deepEqual(got, cases.map(c => c[2]), cases.map((c, i) => c[0] + '+' + c[1] + ' → ' + got[i]).join(', '));
}));

test('the result shows the place\'s category and memo and the fair chance; so does the day\'s card', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id);
  await button(A.page, '뽑기').waitFor();
  // Only categories that have places are offered; no empty presets.
  const options = (await A.page.locator('#cat-filter option').allTextContents()).map(t => t.trim());
  assert.deepEqual(options, ['모든 카테고리', '일식 (1)', '분식 (2)']);
  // A category with one place makes the draw certain.
  await A.page.locator('#cat-filter').selectOption('일식');
  await eventually(async () => (await textOf(A.page, '.stage')).includes('스시로'), 'the reel to hold 스시로');
  await button(A.page, '뽑기').click();
  await waitText(A.page, '#draw-result .name', '스시로', 20000);
  await A.page.waitForFunction(() => document.querySelector('.stage')?.dataset.spinning === 'false');
  assert.equal(await textOf(A.page, '#draw-result .detail'), '일식 · 점심 특선 12,000원');
  assert.equal(await textOf(A.page, '#draw-result .fair'), '‘일식’ 카테고리의 후보 1곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.');
  // The manager may draw again; the page says the same place can come again.
  await button(A.page, '다시 뽑기').waitFor();
  await waitText(A.page, '.redraw-note', '또 나올 수 있습니다');

  // The colleague sees the same lines, and confirms with the particle chosen for the name.
  await B.page.goto(LAN_URL + '/#/g/' + g.id);
  await waitText(B.page, '#draw-result .name', '스시로');
  assert.equal(await textOf(B.page, '#draw-result .detail'), '일식 · 점심 특선 12,000원');
  await B.page.locator('.vote.up').click();
  // The confetti comes with the reply and lasts a moment: the page notes its arrival,
  // however long the server takes to answer.
  await B.page.evaluate(() => {
    window.__confetti = false;
    new MutationObserver(() => { if (document.querySelector('.confetti')) window.__confetti = true; }).observe(document.body, { childList: true });
  });
  await button(B.page, '‘스시로’로 확정하기').click();
  await waitText(B.page, '#draw-result .kicker', '확정');
  await eventually(() => B.page.evaluate(() => window.__confetti), 'the confetti of the confirmation');
  await waitText(B.page, '#draw-result .name', '스시로');
  assert.equal(await textOf(B.page, '#draw-result .detail'), '일식 · 점심 특선 12,000원');
  // The celebration goes away by itself.
  await B.page.locator('.confetti').waitFor({ state: 'detached', timeout: 6000 });
}));

test('the fair chance counts every candidate of the kind', step(async () => {
  await A.page.getByRole('tab', { name: '디저트·커피' }).click();
  await A.page.locator('#cat-filter').selectOption('');
  await button(A.page, '뽑기').click();
  const st = await eventually(async () => {
    const s = await api(A.page, '/api/g/' + g.id + '/state?kind=dessert');
    return s.spin ? s : false;
  }, 'the dessert draw');
  await waitText(A.page, '#draw-result .name', st.spin.name, 20000);
  await waitText(A.page, '#draw-result .fair', '후보 ' + st.names.length + '곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.');
  await A.page.getByRole('tab', { name: '식사' }).click();
}));

test('a blank nick does not repeat the role in the header', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id);
  const meta = await textOf(A.page, '.ghead');
  assert.ok(!/방장\s*·\s*방장/.test(meta), meta);
  assert.match(meta, /방장/);
}));

test('the sound is off at first, and switching it on is remembered', step(async () => {
  await B.page.goto(LAN_URL + '/#/g/' + g.id);
  const sound = B.page.getByRole('button', { name: '소리', exact: true });
  await sound.waitFor();
  assert.equal(await sound.getAttribute('aria-pressed'), 'false');
  await sound.click();
  await eventually(async () => (await B.page.getByRole('button', { name: '소리', exact: true }).getAttribute('aria-pressed')) === 'true', 'the sound on');
  await B.page.reload();
  await B.page.getByRole('button', { name: '소리', exact: true }).waitFor();
  assert.equal(await B.page.getByRole('button', { name: '소리', exact: true }).getAttribute('aria-pressed'), 'true');
  await B.page.getByRole('button', { name: '소리', exact: true }).click();
  await eventually(async () => (await B.page.getByRole('button', { name: '소리', exact: true }).getAttribute('aria-pressed')) === 'false', 'the sound off');
}));

test('the manual is a page of its own, readable on a phone, with the text file beside it', step(async () => {
  await B.page.goto(LAN_URL + '/#/');
  await link(B.page, '설명서').click();
  await waitText(B.page, 'article#manual h1', '라들휠 사용 설명서');
  assert.ok(await B.page.locator('article#manual h2').count() >= 3, 'one heading per section');
  assert.ok(await B.page.locator('article#manual li').count() >= 3, 'lists are lists');
  const wide = await B.page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  assert.ok(wide <= 0, 'the manual is ' + wide + ' px wider than the phone');
  const href = await B.page.getByRole('link', { name: '텍스트 파일로 보기' }).getAttribute('href');
  assert.equal(href, '/manual.txt');
  // The text file holds what a user needs, not the developers' notes.
  const txt = await (await B.page.request.get(LAN_URL + '/manual.txt')).text();
  for (const dev of ['make run', 'LW_DATA', 'cmake']) assert.ok(!txt.includes(dev), 'the manual mentions ' + dev);
}));

test('the statistics tab without a connection: one message with a retry, and the failure said once', step(async () => {
  const NO_SERVER = '서버에 연결하지 못했습니다. 라들휠이 실행 중인지, 같은 네트워크인지 확인하세요';
  const PANEL = '통계를 불러오지 못했습니다. 서버에 연결되면 다시 시도하세요.';
  await B.page.goto(LAN_URL + '/#/g/' + g.id);
  await B.page.locator('.stage').waitFor();
  // Every toast shown from here on, also one that has gone again by the time it is looked at.
  await B.page.evaluate(() => {
    window.__toasts = [];
    new MutationObserver(recs => { for (const r of recs) for (const n of r.addedNodes) window.__toasts.push(n.textContent); })
      .observe(document.querySelector('#toasts'), { childList: true });
  });
  let refused = 0;
  await B.page.route('**/api/g/*/stats', route => { refused++; return route.abort('connectionrefused'); });
  await link(B.page, '통계').click();
  // The failed request's toast comes first and the panel after it, in one go:
  // once the panel is there, everything the failure makes the page say is said.
  await B.page.locator('.stats-error').waitFor();
  assert.equal(await textOf(B.page, '.stats-error .form-msg'), PANEL);
  assert.deepEqual(await B.page.evaluate(() => window.__toasts), [NO_SERVER]);
  assert.equal(refused, 1);
  // A retry that fails again draws the panel anew, still one, and the toast still
  // on the screen is not said a second time.
  await B.page.evaluate(() => { document.querySelector('.stats-error').dataset.before = '1'; });
  await button(B.page, '다시 시도').click();
  await eventually(() => B.page.evaluate(() => { const p = document.querySelector('.stats-error'); return !!p && !p.dataset.before; }), 'the panel of the retry');
  assert.equal(refused, 2);
  assert.equal(await B.page.locator('.stats-error').count(), 1);
  assert.equal(await textOf(B.page, '.stats-error .form-msg'), PANEL);
  const shown = await B.page.locator('#toasts .toast:not(.out)').allTextContents();
  assert.ok(shown.filter(t => t === NO_SERVER).length <= 1 && shown.every(t => t === NO_SERVER), 'toasts: ' + shown.join(' | '));
  await B.page.unroute('**/api/g/*/stats');
  await button(B.page, '다시 시도').click();
  await waitText(B.page, '.tiles', '확정률');
  assert.equal(await B.page.locator('.stats-error').count(), 0);
}));
