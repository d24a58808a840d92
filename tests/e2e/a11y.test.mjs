// axe-core over every screen of the client, each in light and dark, at phone
// and desktop size: no violation anywhere. The screens before the first-run
// setup are checked in the flow, the only time the server shows them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, DESKTOP, PHONE, PIN, newUser, closeBrowser, eventually, button, link, makeGroup, joinGroup, api, axeEveryMode, waitText } from './lib.mjs';

let A, M, N, g, big;

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A', reducedMotion: 'reduce' });      // the installing PC
  M = await newUser(LAN_URL, { viewport: PHONE, name: 'M', reducedMotion: 'reduce' });    // a member on the LAN
  N = await newUser(LAN_URL, { viewport: PHONE, name: 'N', reducedMotion: 'reduce' });    // a newcomer on the LAN
  await A.open('/');
  g = await makeGroup(A, '접근성 점심', [
    ['김밥천국', 'meal', '분식', '참치김밥이 맛있음'], ['본죽', 'meal', '한식', '죽 전문'], ['스시로', 'meal', '일식', '회전초밥'],
    ['칼국수'], ['스타벅스', 'dessert', '카페', '커피'], ['투썸플레이스', 'dessert', '베이커리'],
  ], '민수');
  // Enough names that the wheel cannot label them all.
  const many = Array.from({ length: 33 }, (_, i) => ['식당 ' + String(i + 1).padStart(2, '0'), 'meal', i % 3 ? '한식' : '분식']);
  big = await makeGroup(A, '큰 목록', many, '민수');
  await M.open('/');
  await joinGroup(M, g.code, '지은');
  await N.open('/');
});
after(closeBrowser);

/* Checks one screen in every mode and fails with the whole list of violations. */
async function check(user, screen) {
  const found = await axeEveryMode(user.page, screen);
  assert.deepEqual(found, [], found.join('\n'));
  assert.deepEqual(user.errors, []);
}
/* Opens the screen afresh, as a user arriving at it would. */
const go = async (user, base, hash, ready) => {
  await user.page.goto('about:blank');
  await user.page.goto(base + '/' + hash);
  await user.page.waitForSelector('main :is(h1, h2)');
  if (ready) await ready(user.page);
};

test('a newcomer: home, the invitation, the administrator login and the manual', async () => {
  await go(N, LAN_URL, '#/', p => p.getByRole('heading', { name: '공유코드로 참여하기' }).waitFor());
  await check(N, 'home (no group)');
  await go(N, LAN_URL, 'j/' + g.code, p => p.getByRole('heading', { name: '초대받은 그룹에 참여하기' }).waitFor());
  await check(N, 'invitation');
  await go(N, LAN_URL, '#/admin', p => p.getByLabel('관리자 PIN').waitFor());
  await check(N, 'administrator login');
  await N.page.getByLabel('관리자 PIN').fill('0000');
  await button(N.page, '로그인').click();
  await N.page.locator('.form-msg.err').waitFor();
  await check(N, 'administrator login, wrong PIN');
  await go(N, LAN_URL, '#/manual', p => p.locator('article#manual h2').first().waitFor());
  await check(N, 'manual');
  await go(N, LAN_URL, '#/g/' + g.id, p => p.locator('.form-msg.err').waitFor());
  await check(N, 'a group one is not in');
});

test('the draw: before, during the votes, as a roulette with many names, and confirmed', async () => {
  await go(A, URL, '#/', p => p.locator('.group-link').first().waitFor());
  await check(A, 'home with groups');
  await go(A, URL, '#/g/' + g.id, p => button(p, '뽑기').waitFor());
  await check(A, 'draw, nothing drawn yet');

  await button(A.page, '뽑기').click();
  await A.page.locator('.vote.up').waitFor();
  await check(A, 'draw, a result to vote on');
  await go(M, LAN_URL, '#/g/' + g.id, p => p.locator('.vote.up').waitFor());
  await check(M, 'draw as a member, waiting for dislikes');

  await A.page.locator('.vote.up').click();
  const confirm = A.page.getByRole('button', { name: /확정하기$/ });
  await confirm.waitFor();
  await check(A, 'draw, ready to confirm');
  await confirm.click();
  // The result card alone names the confirmed place.
  await A.page.locator('#draw-result .kicker', { hasText: '확정' }).waitFor();
  await check(A, 'draw, confirmed');

  await go(A, URL, '#/g/' + big.id, p => button(p, '뽑기').waitFor());
  await A.page.locator('label', { hasText: '룰렛' }).click();
  await A.page.locator('.wheel').waitFor();
  await check(A, 'roulette with 33 names');
  const all = A.page.getByRole('button', { name: /모두 보기/ });
  if (await all.count()) {
    await all.click();
    await A.page.locator('#wheel-names').waitFor();
    await check(A, 'roulette with every name shown');
  }
  await A.page.locator('label', { hasText: '슬롯머신' }).click();
  await A.page.locator('.slot').waitFor();
  await A.page.getByRole('tab', { name: '디저트·커피' }).click();
  await eventually(async () => (await A.page.getByRole('tab', { name: '디저트·커피' }).getAttribute('aria-selected')) === 'true', 'the dessert tab');
  await check(A, 'draw, the other kind');
  await A.page.getByRole('tab', { name: '식사' }).click();
});

test('the list: rows with their buttons, a row being edited, the question before deleting', async () => {
  await go(A, URL, '#/g/' + g.id + '/list', p => waitText(p, 'main .list', '김밥천국'));
  await check(A, 'list');
  await A.page.getByRole('button', { name: '본죽 수정', exact: true }).click();
  await A.page.locator('form.edit-form').waitFor();
  await check(A, 'list, a row being edited');
  await A.page.locator('form.edit-form').getByRole('button', { name: '취소' }).click();
  await A.page.getByRole('button', { name: '칼국수 삭제', exact: true }).click();
  await A.page.locator('dialog[open]').waitFor();
  await check(A, 'list, the question before deleting');
  await A.page.locator('dialog[open]').getByRole('button', { name: '취소' }).click();
  await go(M, LAN_URL, '#/g/' + g.id + '/list', p => waitText(p, 'main .list', '김밥천국'));
  await check(M, 'list as a member');
});

test('history, statistics and the group\'s own screen', async () => {
  await go(A, URL, '#/g/' + g.id + '/history', p => p.locator('main .list').first().waitFor());
  await check(A, 'history');
  await go(A, URL, '#/g/' + g.id + '/stats', p => waitText(p, '.tiles', '확정률'));
  await check(A, 'statistics');
  await go(A, URL, '#/g/' + g.id + '/info', p => p.locator('.qr svg').waitFor());
  await check(A, 'group screen (owner)');
  await go(M, LAN_URL, '#/g/' + g.id + '/info', p => p.locator('.qr svg').waitFor());
  await check(M, 'group screen (member)');
});

test('administration: the installing PC and a PIN login', async () => {
  await go(A, URL, '#/admin', p => p.locator('main table').first().waitFor());
  await check(A, 'administration');
  await go(N, LAN_URL, '#/admin', p => p.getByLabel('관리자 PIN').waitFor());
  await N.page.getByLabel('관리자 PIN').fill(PIN);
  await button(N.page, '로그인').click();
  await N.page.locator('main table').first().waitFor();
  await check(N, 'administration after a PIN login');
  await N.page.getByRole('button', { name: /그룹 삭제$/ }).first().click();
  await N.page.locator('dialog[open]').waitFor();
  await check(N, 'administration, the question before deleting a group');
  await N.page.locator('dialog[open]').getByRole('button', { name: '취소' }).click();
});
