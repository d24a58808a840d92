// What a browser keeps between visits: the chosen kind comes back after a
// reload, and a PIN login can be ended from the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, PIN, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, waitText, step } from './lib.mjs';

let A, B, g;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  B = await newUser(LAN_URL, { name: 'B' });
  await A.open('/');
  g = await makeGroup(A, '기억 점심', [['김밥천국'], ['스타벅스', 'dessert', '카페']], '민수');
  await B.open('/');
  await joinGroup(B, g.code, '지은');
});
after(closeBrowser);

const selected = (page, name) => page.getByRole('tab', { name, exact: true }).getAttribute('aria-selected');

test('the chosen kind is still chosen after a reload, on the draw and on the list', step(async () => {
  await B.page.goto(LAN_URL + '/#/g/' + g.id);
  await B.page.getByRole('tab', { name: '디저트·커피' }).click();
  await eventually(async () => (await selected(B.page, '디저트·커피')) === 'true', 'the dessert tab');
  await B.page.reload();
  await B.page.getByRole('tab', { name: '디저트·커피' }).waitFor();
  assert.equal(await selected(B.page, '디저트·커피'), 'true');
  assert.equal(await selected(B.page, '식사'), 'false');
  // The screen is the dessert one, not only the tab.
  await waitText(B.page, 'main', '스타벅스');
  await B.page.goto(LAN_URL + '/#/g/' + g.id + '/list');
  await waitText(B.page, 'main h2', '디저트·커피 목록');
  // And back: the meal is remembered the same way.
  await B.page.getByRole('tab', { name: '식사' }).click();
  await waitText(B.page, 'main h2', '식사 목록');
  await B.page.reload();
  await waitText(B.page, 'main h2', '식사 목록');
}));

test('"로그아웃" ends a PIN login: the cookie is gone and the login form is back', step(async () => {
  await B.page.goto(LAN_URL + '/#/admin');
  await B.page.getByLabel('관리자 PIN').fill(PIN);
  await button(B.page, '로그인').click();
  await B.page.locator('main table').first().waitFor();
  assert.equal((await api(B.page, '/api/me')).is_admin, true);
  const session = c => c.name === 'lw_adm' && c.value;
  const token = (await B.context.cookies()).find(session).value;

  await button(B.page, '로그아웃').click();
  await waitText(B.page, 'main h1', '관리자 로그인');
  await waitText(B.page, '#toasts .toast', '로그아웃했습니다');
  assert.ok(!(await B.context.cookies()).some(session), 'the session cookie is dropped');
  assert.equal((await api(B.page, '/api/me')).is_admin, false);
  // The server forgot the session too: the old cookie, sent again, opens nothing.
  const again = await B.page.request.get(LAN_URL + '/api/admin', { headers: { Cookie: 'lw_adm=' + token } });
  assert.equal(again.status(), 403, await again.text());
  await B.page.reload();
  await waitText(B.page, 'main h1', '관리자 로그인');

  // The installing PC is an administrator by its address: nothing to log out of there.
  await A.page.goto(URL + '/#/admin');
  await A.page.locator('main table').first().waitFor();
  assert.equal(await button(A.page, '로그아웃').count(), 0);
  assert.deepEqual(B.errors, []);
}));

test('"모든 기기에서 로그아웃" on the installing PC ends the PIN login of another browser', step(async () => {
  await B.page.goto(LAN_URL + '/#/admin');
  await B.page.getByLabel('관리자 PIN').fill(PIN);
  await button(B.page, '로그인').click();
  await B.page.locator('main table').first().waitFor();

  await A.page.goto(URL + '/#/admin');
  await A.page.locator('main table').first().waitFor();
  await button(A.page, '모든 기기에서 로그아웃').click();
  await button(A.page, '모두 로그아웃').click();
  await waitText(A.page, '#toasts .toast', '모든 기기에서 로그아웃했습니다');
  // The installing PC stays an administrator by its address.
  assert.equal((await api(A.page, '/api/me')).is_admin, true);
  await A.page.locator('main table').first().waitFor();

  assert.equal((await api(B.page, '/api/me')).is_admin, false);
  await B.page.reload();
  await waitText(B.page, 'main h1', '관리자 로그인');
  assert.deepEqual(A.errors, []);
  assert.deepEqual(B.errors, []);
}));
