// A whole office lunch: the manager sets the draw rules (a lunch time, two likes to
// confirm) and marks a place closed today; colleagues say who is coming, the draw
// never lands on the closed place, votes show by name, the confirmation waits for
// the second like, the lunch time counts down and rings once on a screen whose
// clock the test drives, and the statistics show how often each place came up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, PHONE, DESKTOP, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, step, waitText } from './lib.mjs';

const CLOSED = '휴무식당';
let A, B, C, D, g, today, weekday;
const state = (user = A) => api(user.page, '/api/g/' + g.id + '/state?kind=meal');

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  C = await newUser(LAN_URL, { viewport: PHONE, name: 'C' });
  await A.open('/');
  g = await makeGroup(A, '점심 한 판', [['김밥천국', 'meal', '분식'], ['국밥집', 'meal', '한식'], [CLOSED, 'meal', '한식'], ['칼국수', 'meal', '한식']], '민수');
  for (const [u, nick] of [[B, '지은'], [C, '서연']]) { await u.open('/'); await joinGroup(u, g.code, nick); }
  today = (await state()).now.slice(0, 10);
  const [y, m, d] = today.split('-').map(Number);
  weekday = ((new Date(Date.UTC(y, m - 1, d)).getUTCDay() + 6) % 7) + 1;   // ISO: Monday 1 … Sunday 7
});
after(async () => {
  for (const u of [A, B, C, D].filter(Boolean)) assert.deepEqual(u.errors, [], u.name + ' saw errors');
  await closeBrowser();
});

test('the manager sets a lunch time and two likes to confirm', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/info');
  const form = A.page.locator('form.rules-form');
  await form.getByLabel('점심시간').fill('11:30');
  await form.getByLabel('확정에 필요한 좋아요 수').fill('2');
  await form.evaluate(f => { f.dataset.before = 'save'; });
  await button(A.page, '규칙 저장').click();
  await eventually(async () => { const gr = (await state()).group; return gr.lunch_at === '11:30' && gr.confirm_min_likes === 2 && gr.recent_days === 0; },
    'the rules saved');
  // The saved rules redraw the form; typing into the old one would be lost with it.
  await eventually(() => A.page.evaluate(() => { const f = document.querySelector('form.rules-form'); return !!f && !f.dataset.before; }),
    'the form drawn again with the saved rules');
  // Out of bounds, the server's refusal stands under the form and nothing changes.
  await form.getByLabel('최근 며칠 동안 간 곳은 빼기').fill('31');
  await button(A.page, '규칙 저장').click();
  await waitText(A.page, 'form.rules-form .form-msg', '최근 제외 일수는 0~30 사이의 정수로 입력하세요');
  assert.equal((await state()).group.recent_days, 0);
  await form.getByLabel('최근 며칠 동안 간 곳은 빼기').fill('0');
}));

test('what is typed in the group settings outlives saving the rules beside them', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/info');
  const name = A.page.getByLabel('그룹 이름');
  await name.fill('아직 저장 안 한 이름');
  const rules = A.page.locator('form.rules-form');
  await rules.evaluate(f => { f.dataset.before = 'save'; });
  await rules.getByLabel('점심시간').fill('11:45');
  await button(A.page, '규칙 저장').click();
  await eventually(async () => (await state()).group.lunch_at === '11:45', 'the rules saved');
  await eventually(() => A.page.evaluate(() => { const f = document.querySelector('form.rules-form'); return !!f && !f.dataset.before; }),
    'the rules form drawn again');
  assert.equal(await name.inputValue(), '아직 저장 안 한 이름');
  assert.notEqual((await state()).group.name, '아직 저장 안 한 이름', 'nothing saved the name');
  // Back as the later steps expect it.
  await rules.getByLabel('점심시간').fill('11:30');
  await button(A.page, '규칙 저장').click();
  await eventually(async () => (await state()).group.lunch_at === '11:30', 'the lunch time back');
}));

test('a place closed today is marked so and leaves the pool', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/list');
  await A.page.getByRole('button', { name: CLOSED + ' 수정' }).click();
  const letter = '월화수목금토일'[weekday - 1];
  await A.page.getByRole('button', { name: letter + '요일 휴무' }).click();
  await button(A.page, '저장').click();
  await waitText(A.page, 'li:has(.title:text-is("' + CLOSED + '")) .closed-today', '오늘 휴무');
  const st = await state();
  assert.deepEqual(st.rests.find(r => r.name === CLOSED).closed, [weekday]);
  assert.ok(!st.names.includes(CLOSED), 'out of today\'s pool');
  await A.page.goto(URL + '/#/g/' + g.id);
  await waitText(A.page, '.card', '오늘 휴무: ' + CLOSED);
}));

test('colleagues say who is coming, and the draw card counts them', step(async () => {
  for (const [u, going] of [[A, true], [B, true], [C, false]]) {
    if (u !== A) await u.page.goto(LAN_URL + '/#/g/' + g.id);
    await button(u.page, going ? '오늘 같이 가요' : '오늘은 빠질게요').click();
    await eventually(async () => (await button(u.page, going ? '오늘 같이 가요' : '오늘은 빠질게요').getAttribute('aria-pressed')) === 'true', u.name + ' answered');
  }
  for (const u of [A, B, C]) {
    await waitText(u.page, '.attend-count', '2명 가요');
    await waitText(u.page, '.attend-names', '민수, 지은');
    await waitText(u.page, '.attend-out', '빠짐: 서연');
  }
}));

test('the closed place is never drawn on its day', step(async () => {
  // The manager may draw again at any time: a dozen draws through the API, then one on the screen.
  for (let i = 0; i < 12; i++) {
    const r = await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' });
    assert.ok(r.ok, JSON.stringify(r));
    assert.notEqual((await state()).spin.name, CLOSED);
  }
  const before = (await state()).spin.id;
  await button(A.page, '다시 뽑기').click();
  const spin = await eventually(async () => { const s = (await state()).spin; return s && s.id !== before ? s : false; }, 'a new draw');
  assert.notEqual(spin.name, CLOSED);
  await eventually(async () => (await A.page.locator('#draw-result').getAttribute('data-spin-id')) === String(spin.id), 'the draw at rest', 20000);
}));

test('votes show by name, and the confirmation waits for the second like', step(async () => {
  const spin = (await state()).spin;
  for (const u of [B, C]) await u.page.locator('#draw-result[data-spin-id="' + spin.id + '"]').waitFor({ timeout: 20000 });
  await B.page.locator('.vote.up').click();
  await waitText(A.page, '.voters-up', '좋아요: 지은');
  await waitText(A.page, '.hint', '좋아요가 2개 이상이어야 확정할 수 있습니다 (지금 1개)');
  assert.equal(await A.page.getByRole('button', { name: /확정하기$/ }).count(), 0, 'no confirm button yet');
  const early = await api(A.page, '/api/g/' + g.id + '/confirm', { spin_id: spin.id });
  assert.equal(early.error, '좋아요가 2개 이상이어야 확정할 수 있습니다 (지금 1개)');

  await C.page.locator('.vote.down').click();
  await waitText(A.page, '.voters-down', '싫어요: 서연');
  await A.page.locator('.vote.up').click();
  await waitText(B.page, '.voters-up', '좋아요: 지은, 민수');
  await A.page.getByRole('button', { name: /확정하기$/ }).click();
  await eventually(async () => { const c = (await state()).confirmed; return c && c.spin_id === spin.id; }, 'the confirmation');
  await waitText(B.page, '#draw-result .kicker', '확정');
}));

test('the lunch time counts down and rings once, and nothing is sent for it', step(async () => {
  // The installing PC's screen, with its clock in the test's hands: the page's clock
  // (Playwright's) and the server's time the state replies tell it, from 11:00 of the
  // next day, so that today's draws, whenever the test runs, lie behind it and rest.
  D = await newUser(URL, { viewport: PHONE, name: 'D' });
  await D.page.addInitScript(() => {
    window.__rang = { notes: [], vibrations: [], sounds: 0 };
    window.Notification = class {
      constructor(title, opts) { window.__rang.notes.push([title, opts && opts.body]); }
      static get permission() { return 'granted'; }
      static requestPermission() { return Promise.resolve('granted'); }
    };
    navigator.vibrate = p => { window.__rang.vibrations.push(p); return true; };
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...a) { window.__rang.sounds++; return start.apply(this, a); };
    localStorage.setItem('lw.sound', '1');
  });
  const [y, m, d] = today.split('-').map(Number);
  await D.context.clock.install({ time: new Date(y, m - 1, d + 1, 11, 0, 0) });
  await D.context.route(/\/api\/g\/\d+\/state/, async route => {
    try {
      const response = await route.fetch();
      const json = await response.json();
      json.now = await D.page.evaluate(() => {
        const t = new Date(), p = (n, w = 2) => String(n).padStart(w, '0');
        return t.getFullYear() + '-' + p(t.getMonth() + 1) + '-' + p(t.getDate()) + 'T' + p(t.getHours()) + ':' + p(t.getMinutes()) + ':' + p(t.getSeconds()) + '.' + p(t.getMilliseconds() * 1000, 6);
      });
      await route.fulfill({ response, json });
    } catch (e) {
      // The page went away meanwhile (a reload): its request is gone with it.
      await route.abort().catch(() => {});
    }
  });
  await D.page.goto(URL + '/');
  await joinGroup(D, g.code, '도윤');
  await D.page.goto(URL + '/#/g/' + g.id);
  await waitText(D.page, '#lunch-clock', '점심까지 30분');
  await button(D.page, '오늘 같이 가요').click();      // a touch of the page, which vibration needs
  await waitText(D.page, '.attend-count', '3명 가요');
  const posts = [];
  D.page.on('request', r => { if (r.method() !== 'GET') posts.push(r.url()); });

  await D.page.clock.fastForward('20:00');
  await waitText(D.page, '#lunch-clock', '점심까지 10분');
  const title = await D.page.title();
  assert.ok(!title.startsWith('점심시간입니다!'), title);
  assert.deepEqual(await D.page.evaluate(() => window.__rang.notes), []);

  await D.page.clock.fastForward('10:00');
  await waitText(D.page, '#lunch-clock', '점심시간입니다!');
  await eventually(async () => (await D.page.title()).startsWith('점심시간입니다!'), 'the tab title');
  const rang = await D.page.evaluate(() => window.__rang);
  assert.deepEqual(rang.notes, [['점심시간입니다!', '점심 한 판 · 11:30']]);
  assert.ok(rang.vibrations.some(p => Array.isArray(p) && p.length === 5), JSON.stringify(rang.vibrations));
  assert.ok(rang.sounds > 0, 'a sound');

  // Once: later looks at the clock, a reload and the half hour after ring no more.
  await D.page.clock.fastForward('05:00');
  await D.page.reload();
  await waitText(D.page, '#lunch-clock', '점심시간입니다!');
  await D.page.clock.fastForward('30:00');
  await eventually(async () => await D.page.locator('#lunch-clock').isHidden(), 'the line gone after lunch');
  await eventually(async () => !(await D.page.title()).startsWith('점심시간입니다!'), 'the title back');
  assert.deepEqual((await D.page.evaluate(() => window.__rang.notes)).length, 0, 'the reloaded page did not ring');
  assert.deepEqual(posts, [], 'the ring sent nothing');
  await D.context.unrouteAll({ behavior: 'wait' });
}));

test('the statistics show how often each place was drawn, confirmed and disliked', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/stats');
  await A.page.locator('.fair-table').waitFor();
  const stats = await api(A.page, '/api/g/' + g.id + '/stats');
  const rows = await A.page.locator('.fair-table tbody tr').evaluateAll(trs => trs.map(tr => [...tr.children].map(c => c.textContent.trim())));
  assert.equal(rows.length, stats.fair.length);
  rows.forEach((cells, i) => {
    const f = stats.fair[i];
    assert.deepEqual(cells, [f.name + ' · 식사', String(f.drawn), String(f.confirmed), String(f.disliked)]);
  });
  assert.equal(stats.fair.find(f => f.name === CLOSED).drawn, 0);
  assert.equal(stats.fair.reduce((n, f) => n + f.confirmed, 0), 1);
  assert.equal(stats.fair.reduce((n, f) => n + f.drawn, 0), 13);
  const widths = await A.page.locator('.fair-bar').evaluateAll(bs => bs.map(b => b.getBoundingClientRect().width));
  assert.ok(widths[0] > 0 && widths.every((w, i) => i === 0 || w <= widths[i - 1]), 'bars longest first: ' + widths);
}));
