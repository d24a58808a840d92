// An administrator undoes a group deletion from the page: the group is
// deleted, put back from the copy taken right before, and the state that was
// replaced is kept as a copy of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, newUser, closeBrowser, eventually, button, makeGroup, api, waitText, step } from './lib.mjs';
import { voiceFaultsOf } from './voice.mjs';

let A, g;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  await A.open('/');
  g = await makeGroup(A, '되돌릴 점심', [['김밥천국', 'meal', '분식']], '민수');
});
after(closeBrowser);

async function confirm(page, okName, mustSay) {
  const dlg = page.locator('dialog[open]');
  await dlg.waitFor();
  for (const text of mustSay) assert.ok((await dlg.textContent()).includes(text), 'the confirmation says: ' + text);
  await dlg.getByRole('button', { name: okName, exact: true }).click();
}

test('a deleted group comes back from the 백업 section, and the replaced state stays a copy', step(async () => {
  const page = A.page;
  await page.goto(URL + '/#/admin');
  const groupRow = page.locator('main tr', { hasText: '되돌릴 점심' });
  await groupRow.first().waitFor();
  await groupRow.getByRole('button', { name: '되돌릴 점심 그룹 삭제' }).click();
  await confirm(page, '그룹 지우기', ['백업']);
  await waitText(page, '#toasts .toast', '그룹을 지웠습니다');
  await eventually(async () => !(await api(page, '/api/admin')).groups.some(x => x.id === g.id), 'the group is gone');
  // Other test files' groups share this server: the copy must hold exactly what was left.
  const left = (await api(page, '/api/admin')).groups.length;

  const copy = page.locator('main tr', { hasText: '그룹 지우기 전' }).first();
  await copy.waitFor();
  await copy.getByRole('button', { name: /^이 시점으로 되돌리기/ }).click();
  await confirm(page, '되돌리기', ['지금의 그룹', '되돌리기 전']);
  await waitText(page, '#toasts .toast', '되돌렸습니다');

  const admin = await api(page, '/api/admin');
  assert.ok(admin.groups.some(x => x.id === g.id && x.rests === 1), 'the group is back with its list');
  await page.locator('main tr', { hasText: '되돌릴 점심' }).first().waitFor();
  await page.locator('main tr', { hasText: '되돌리기 전' }).first().waitFor();
  const copies = (await api(page, '/api/admin/backups')).backups;
  // The two copies of this test may carry the same minute and, on Windows,
  // where file times read back in whole seconds, the same second: either may
  // come first, and both come before every older copy.
  const kept = copies.slice(0, 2).find(c => c.kind === 'restore');
  assert.ok(kept, 'a copy of the state before the restore is listed first: ' + JSON.stringify(copies.slice(0, 2)));
  assert.equal(kept.groups, left, 'the copy holds the state the restore replaced');
}));

test('the history and list tabs link their downloads', step(async () => {
  const page = A.page;
  await page.goto(URL + '/#/g/' + g.id + '/list');
  const row = page.locator('main div.row', { hasText: '목록 전체(식사·디저트) 내려받기' });
  await row.waitFor();
  assert.equal(await row.getByRole('link', { name: '엑셀', exact: true }).getAttribute('href'), '/api/g/' + g.id + '/list.xlsx');
  assert.equal(await row.getByRole('link', { name: 'CSV', exact: true }).getAttribute('href'), '/api/g/' + g.id + '/list.csv');
  const res = await page.request.get(URL + '/api/g/' + g.id + '/list.csv');
  assert.equal(res.status(), 200);
  assert.ok((await res.text()).includes('김밥천국,식사,분식'));
}));

test('one deleted group comes back alone, named in the list of copies, while another group keeps its newer places', step(async () => {
  const page = A.page;
  const design = await makeGroup(A, '디자인팀', [['샐러드집', 'meal', '양식']], '민수');
  const dev = await makeGroup(A, '개발팀', [['국밥집', 'meal', '한식']], '민수');
  await page.goto(URL + '/#/admin');
  const row = page.locator('main tr', { hasText: '디자인팀' });
  await row.first().waitFor();
  await row.getByRole('button', { name: '디자인팀 그룹 삭제' }).click();
  await confirm(page, '그룹 지우기', ['백업']);
  await eventually(async () => !(await api(page, '/api/admin')).groups.some(x => x.id === design.id), 'the group is gone');
  // The other group goes on after the deletion.
  assert.ok((await api(page, '/api/g/' + dev.id + '/add', { name: '새로 생긴 집', kind: 'meal', category: '', memo: '' })).ok);

  await page.reload();
  const copy = page.locator('main tr', { hasText: '‘디자인팀’ 그룹 지우기 전' }).first();
  await copy.waitFor();
  await copy.getByRole('button', { name: /^이 그룹만 되살리기/ }).click();
  await confirm(page, '이 그룹만 되살리기', ['다른 그룹은 지금 그대로']);
  await waitText(page, '#toasts .toast', '‘디자인팀’ 그룹을 되살렸습니다');
  const st = await api(page, '/api/g/' + design.id + '/state?kind=meal');
  assert.ok(st.rests.some(r => r.name === '샐러드집'), 'the group is back with its list');
  const other = await api(page, '/api/g/' + dev.id + '/state?kind=meal');
  assert.ok(other.rests.some(r => r.name === '새로 생긴 집'), 'the other group keeps its newer place');
  await page.locator('main tr', { hasText: '디자인팀' }).first().waitFor();
  assert.deepEqual(voiceFaultsOf(await page.locator('main').allInnerTexts()), []);
  assert.deepEqual(A.errors, []);
}));
