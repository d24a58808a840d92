// An invitation: the join link opens a page with nothing but the join form, and
// the group screen offers the whole invitation as one message for the team chat.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, newUser, closeBrowser, button, link, makeGroup, textOf, waitText, step } from './lib.mjs';

let A, N, g;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  N = await newUser(LAN_URL, { name: 'N' });
  await A.open('/');
  g = await makeGroup(A, '초대 점심', [['김밥천국']], '민수');
});
after(closeBrowser);

test('the join link shows only the join form, with the code filled in', step(async () => {
  for (const path of ['/j/' + g.code, '/j/' + g.code.toLowerCase(), '/' + g.code]) {
    await N.page.goto('about:blank');
    await N.open(path);
    await waitText(N.page, 'main h2', '초대받은 그룹에 참여하기');
    assert.equal(await N.page.getByLabel('공유코드').inputValue(), g.code, path);
    await N.page.getByLabel('내 별명').waitFor();
    await button(N.page, '참여하기').waitFor();
    await link(N.page, '첫 화면으로').waitFor();
    const main = await textOf(N.page, 'main');
    for (const other of ['새 그룹 만들기', '동료가 접속할 주소', '내 그룹'])
      assert.ok(!main.includes(other), path + ' also shows "' + other + '"');
    assert.equal(await N.page.getByRole('button', { name: '그룹 만들기' }).count(), 0, path);
  }
  // The way back leads to the ordinary first screen.
  await link(N.page, '첫 화면으로').click();
  await N.page.getByRole('heading', { name: '공유코드로 참여하기' }).waitFor();
  await N.page.goto('about:blank');
  await N.open('/j/' + g.code);
  await N.page.getByLabel('내 별명').fill('지은');
  await button(N.page, '참여하기').click();
  await waitText(N.page, 'main h1', '초대 점심');
}));

test('"초대 문구 복사" puts the group name, the join link and the code into one message', step(async () => {
  await A.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: URL });
  await A.page.goto(URL + '/#/g/' + g.id + '/info');
  const joinLink = await textOf(A.page, '#join-link');
  assert.ok(joinLink.endsWith('/j/' + g.code), joinLink);
  await button(A.page, '초대 문구 복사').click();
  await waitText(A.page, '#toasts .toast', '초대 문구를 복사했습니다');
  const copied = await A.page.evaluate(() => navigator.clipboard.readText());
  for (const part of ['초대 점심', joinLink, g.code]) assert.ok(copied.includes(part), 'the message holds ' + part + ':\n' + copied);
  // One item a line, ready to paste.
  assert.ok(copied.trim().split(/\r?\n/).length >= 3, copied);
  // What the page shows is what was copied.
  const shown = (await A.page.locator('#invite-text').innerText()).trim();
  assert.equal(shown.replace(/\s+/g, ' '), copied.trim().replace(/\s+/g, ' '));
  assert.deepEqual(A.errors, []);
}));
