// An old-format Excel file (.xls) is refused with a message that says how to
// save it, and nothing is added; the same list as .xlsx goes in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { URL, newUser, closeBrowser, button, makeGroup, api, waitText, step } from './lib.mjs';

const DATA = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../data');
// The sample lists a fuzz target reads too are kept once, in its seed corpus.
const CORPUS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../fuzz/corpus');
let A, g, dir;

before(async () => {
  A = await newUser(URL, { name: 'A' });
  await A.open('/');
  g = await makeGroup(A, '올리기 점심', [['본죽']], '민수');
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lw-up-'));
});
after(async () => { fs.rmSync(dir, { recursive: true, force: true }); await closeBrowser(); });

const names = async () => (await api(A.page, '/api/g/' + g.id + '/state?kind=meal')).rests.map(r => r.name).sort();

async function upload(fixture, as) {
  const file = path.join(dir, as);
  fs.copyFileSync(fixture, file);
  await A.page.locator('#up-file').setInputFiles(file);
  await waitText(A.page, '#up-name', as);
  await button(A.page, '파일 미리 보기').click();
}

test('an .xls workbook is refused in Korean and adds nothing', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/list');
  await A.page.locator('#up-file').waitFor({ state: 'attached' });
  const before = await names();
  await upload(path.join(DATA, 'lo_list.xls'), '옛날목록.xls');
  const msg = await waitText(A.page, 'form .form-msg.err', '파일을 읽지 못했습니다: ');
  assert.ok(msg.includes('Excel 통합 문서(.xlsx)') && msg.includes('CSV'), msg);
  assert.doesNotMatch(msg, /[A-Za-z]{3,} [a-z]{3,}/, 'no English library text: ' + msg);
  assert.deepEqual(await names(), before);
  assert.ok(!(await A.page.locator('main .list').allInnerTexts()).join('\n').includes('\uFFFD'), 'no broken characters in the list');
}));

test('the same list saved as .xlsx is read', step(async () => {
  await upload(path.join(CORPUS, 'xlsx', 'lo_list.xlsx'), '새목록.xlsx');
  await A.page.locator('#import-preview').waitFor();
  await A.page.getByRole('button', { name: /곳 가져오기$/ }).click();
  await waitText(A.page, 'form .form-msg.ok', '새목록.xlsx: ');
  await waitText(A.page, 'main .list', '김밥천국');
  assert.ok((await names()).includes('김밥천국'));
  assert.deepEqual(A.errors, []);
}));
