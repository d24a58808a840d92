// A day at the office without surprises: the claim about the draw holds after a
// filter change, an own spreadsheet is previewed, steered, imported as shown and
// undone, members are fixed, one deleted group comes back alone, a short PIN is
// asked about, the shared result reads well, and the add form starts afresh.
// Every text met is checked against the page's one voice (voice.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { URL, LAN_URL, PHONE, SMALL_PHONE, DESKTOP, newUser, closeBrowser, eventually, button, makeGroup, joinGroup, api, textOf, waitText, step, axeViolations } from './lib.mjs';
import { voiceFaultsOf } from './voice.mjs';

let A, B, g, dir;
const state = (u, q = '?kind=meal') => api(u.page, '/api/g/' + g.id + '/state' + q);
const drawTab = async (u, base) => { await u.page.goto(base + '/#/g/' + g.id); await u.page.locator('#draw-result').waitFor(); };
// Every text of the page that a person can read now.
const shownTexts = u => u.page.evaluate(() => [...document.querySelectorAll('main *, #toasts *, dialog *')]
  .filter(n => n.childNodes.length && [...n.childNodes].some(c => c.nodeType === 3 && c.textContent.trim()))
  .map(n => [...n.childNodes].filter(c => c.nodeType === 3).map(c => c.textContent).join('').trim()));
const voiceChecked = async u => assert.deepEqual(voiceFaultsOf(await shownTexts(u)), [], u.name);

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
  await A.open('/');
  g = await makeGroup(A, '하루 점심', [
    ['김밥천국', 'meal', '한식'], ['국밥집', 'meal', '한식'], ['백반집', 'meal', '한식'],
    ['홍콩반점', 'meal', '중식', '짬뽕 맛집'], ['짬뽕집', 'meal', '중식'], ['딤섬집', 'meal', '중식'],
  ], '민수');
  await B.open('/');
  await joinGroup(B, g.code, '지은');
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lw-day-'));
});
after(async () => { fs.rmSync(dir, { recursive: true, force: true }); await closeBrowser(); });

test('the claim, the count and the reel describe the draw, whatever filter the screen shows', step(async () => {
  assert.ok((await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' })).ok);
  const drawn = (await state(A)).draw_names;
  assert.equal(drawn.length, 7, 'six places and the unvisited one');
  await drawTab(B, LAN_URL);
  await eventually(async () => (await B.page.locator('#draw-result .fair').getAttribute('data-pool')) === '7', 'the draw\'s pool');
  await B.page.locator('#cat-filter').selectOption('한식');
  await waitText(B.page, '.filter-note', '고른 카테고리는 다음 뽑기에 씁니다: ‘한식’ 카테고리의 후보 3곳');
  assert.equal(await B.page.locator('#draw-result .fair').getAttribute('data-pool'), '7');
  assert.match(await textOf(B.page, '#draw-result .fair'), /^후보 7곳 중에서 뽑았습니다/);
  // The reel around the winner holds names of the draw's pool only.
  const reel = (await B.page.locator('.stage .slot-row span, .stage .wheel-names li').allTextContents()).map(t => t.trim()).filter(t => t && t !== '?');
  assert.ok(reel.length && reel.every(n => drawn.includes(n)), 'reel: ' + reel.join(', '));
  await waitText(B.page, 'main h2', '다음 뽑기의 후보');
  await voiceChecked(B);
  await B.page.locator('#cat-filter').selectOption('');
  await B.page.locator('.filter-note').waitFor({ state: 'hidden' });
}));

// A person's own sheet: a header that is no header word of the reader, menus and prices.
const OWN = [['가게 이름', '음식 종류', '대표 메뉴', '가격', '거리'], ['마라탕집', '중식', '마라탕', '9000', '200m'],
  ['돈까스집', '일식', '등심돈까스', '10000', '50m'], ['쌀국수집', '아시안', '양지쌀국수', '11000', '1km']];
const sheet = sep => OWN.map(r => r.join(sep)).join('\r\n') + '\r\n';
const listed = async () => (await state(A)).rests.filter(r => !r.name.startsWith('안 가본')).map(r => r.name + '/' + r.kind + '/' + r.category + '/' + r.memo).sort();

/* A workbook of the rows as a spreadsheet program saves it: a sheet of inline texts. */
function writeXlsx(file, rows) {
  const col = i => String.fromCharCode(65 + i);
  const esc = t => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const sheetXml = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' +
    rows.map((r, n) => '<row r="' + (n + 1) + '">' + r.map((c, i) => '<c r="' + col(i) + (n + 1) + '" t="inlineStr"><is><t>' + esc(c) + '</t></is></c>').join('') + '</row>').join('') +
    '</sheetData></worksheet>';
  execFileSync('python3', ['-c', 'import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w") as z: z.writestr("xl/worksheets/sheet1.xml", sys.stdin.read())', file], { input: sheetXml });
}

/* Opens the preview of a source: a file given by path, or pasted text. */
async function preview(u, source) {
  await u.page.goto(URL + '/#/g/' + g.id + '/list');
  if (source.file) {
    await u.page.locator('#up-file').setInputFiles(source.file);
    await waitText(u.page, '#up-name', path.basename(source.file));
    await button(u.page, '파일 미리 보기').click();
  } else {
    await u.page.getByLabel('붙여넣기').fill(source.text);
    await button(u.page, '붙여넣은 목록 미리 보기').click();
  }
  await u.page.locator('#import-preview').waitFor();
}

test('an own spreadsheet is previewed, steered, imported exactly as shown and taken back (CSV, TSV, XLSX, paste)', step(async () => {
  const xlsx = path.join(dir, '우리 목록.xlsx');
  writeXlsx(xlsx, OWN);
  fs.writeFileSync(path.join(dir, '우리 목록.csv'), sheet(','));
  fs.writeFileSync(path.join(dir, '우리 목록.tsv'), sheet('\t'));
  const sources = [{ file: path.join(dir, '우리 목록.csv') }, { file: path.join(dir, '우리 목록.tsv') }, { file: xlsx }, { text: sheet('\t') }];
  const before = await listed();
  for (const source of sources) {
    await preview(A, source);
    // The first row reads as a header: marked, and skipped unless the person says otherwise.
    assert.equal(await A.page.locator('#imp-skip').isChecked(), true);
    await waitText(A.page, '#import-preview tr.is-header', '머리글');
    assert.equal(await A.page.locator('#imp-name').inputValue(), '0');
    assert.equal(await A.page.locator('#imp-category').inputValue(), '1');
    assert.equal(await A.page.locator('#imp-memo').inputValue(), '2');
    // The person wants the price as the memo.
    await A.page.locator('#imp-memo').selectOption('3');
    await waitText(A.page, '#import-preview .import-items', '마라탕집식사 · 중식 · 9000');
    const shown = (await A.page.locator('#import-preview .import-items li').allInnerTexts()).map(t => t.replace(/\s+/g, ' ').trim());
    assert.deepEqual(shown, ['마라탕집 식사 · 중식 · 9000', '돈까스집 식사 · 일식 · 10000', '쌀국수집 식사 · 아시안 · 11000']);
    assert.deepEqual(await axeViolations(A.page), [], 'the preview');
    await voiceChecked(A);
    await button(A.page, '3곳 가져오기').click();
    await waitText(A.page, 'form .form-msg.ok', '3곳 추가');
    assert.deepEqual(await listed(), [...before, '돈까스집/meal/일식/10000', '마라탕집/meal/중식/9000', '쌀국수집/meal/아시안/11000'].sort());
    await button(A.page, '방금 가져온 3곳 되돌리기').click();
    // The upload form may still show the last round's undo, so the list itself says when this one is done.
    await eventually(async () => JSON.stringify(await listed()) === JSON.stringify(before), 'the import taken back');
    await waitText(A.page, 'form .form-msg.ok', '되돌렸습니다: 방금 가져온 3곳을 목록에서 뺐습니다.');
  }
}));

test('members: a taken nick is asked for again before joining, "나" is marked, nicks change, 방장 removes a ghost and hands 방장 on', step(async () => {
  const C = await newUser(LAN_URL, { viewport: PHONE, name: 'C' });
  await C.open('/#/join/' + g.code);
  await C.page.getByLabel('내 별명').fill('지은');
  await button(C.page, '참여하기').click();
  await waitText(C.page, 'form .form-msg.err', '이 그룹에는 이미 ‘지은’ 별명이 있습니다. 다른 별명을 입력하세요');
  assert.equal((await api(C.page, '/api/me')).groups.length, 0, 'not joined yet');
  await C.page.getByLabel('내 별명').fill('지은2');
  await button(C.page, '참여하기').click();
  await C.page.waitForURL(/#\/g\//);
  // C's own entry is marked, and C goes by another nick now.
  await C.page.goto(LAN_URL + '/#/g/' + g.id + '/info');
  await waitText(C.page, '.member-list li.me', '지은2');
  assert.equal(await C.page.locator('.member-list li.me .badge.good').textContent(), '나');
  await C.page.locator('[data-fk="my-nick"]').fill('지은');
  await button(C.page, '별명 바꾸기').click();
  await waitText(C.page, '.nick-form .form-msg.err', '이미 ‘지은’ 별명이 있습니다');
  await C.page.locator('[data-fk="my-nick"]').fill('도윤');
  await button(C.page, '별명 바꾸기').click();
  await waitText(C.page, '.member-list li.me', '도윤');
  assert.deepEqual(await axeViolations(C.page), [], 'the members card');
  await voiceChecked(C);
  // A member sees no manager's tools.
  assert.equal(await C.page.getByRole('button', { name: /내보내기$/ }).count(), 0);

  // 방장 removes the ghost and hands 방장 on to 지은.
  await A.page.goto(URL + '/#/g/' + g.id + '/info');
  await A.page.getByRole('button', { name: '‘도윤’을 내보내기' }).click();
  await button(A.page, '내보내기').click();
  await eventually(async () => !(await state(A)).members.some(m => m.nick === '도윤'), 'the ghost to go');
  await A.page.getByRole('button', { name: '‘지은’에게 방장 넘기기' }).click();
  await button(A.page, '방장 넘기기').click();
  await eventually(async () => (await state(A)).members.find(m => m.nick === '지은').role === 'owner', 'the hand-over');
  assert.equal((await state(B)).role, 'owner');
  await voiceChecked(A);
  // Back to how the day began: 민수 is 방장 again (A is an administrator).
  const st = await state(A);
  assert.ok((await api(A.page, '/api/g/' + g.id + '/hand_over', { member: st.me })).ok);
  for (const u of [A, B, C]) assert.deepEqual(u.errors, [], u.name);
}));

test('the add form starts afresh after each place, its category too', step(async () => {
  await A.page.goto(URL + '/#/g/' + g.id + '/list');
  const form = A.page.locator('form', { hasText: '한 곳 추가' });
  await form.getByLabel('이름', { exact: true }).fill('스시집');
  await form.getByLabel('카테고리 (선택)').fill('일식');
  await form.getByRole('button', { name: /에 추가$/ }).click();
  await waitText(A.page, 'form .form-msg.ok', '‘스시집’을 추가했습니다');
  assert.equal(await form.getByLabel('카테고리 (선택)').inputValue(), '');
  await form.getByLabel('이름', { exact: true }).fill('스타벅스');
  await form.getByRole('button', { name: /에 추가$/ }).click();
  await waitText(A.page, 'form .form-msg.ok', '‘스타벅스’를 추가했습니다');
  const st = await state(A);
  assert.equal(st.rests.find(r => r.name === '스타벅스').category, '');
  assert.equal(st.rests.find(r => r.name === '스시집').category, '일식');
}));

test('결과 공유 says the group once, the day, the place and the join link', step(async () => {
  const spin = (await state(A)).spin;
  assert.ok((await api(B.page, '/api/g/' + g.id + '/vote', { spin_id: spin.id, vote: 1 })).ok);
  assert.ok((await api(B.page, '/api/g/' + g.id + '/confirm', { spin_id: spin.id })).ok);
  await drawTab(B, LAN_URL);
  await B.page.evaluate(() => {
    const real = document.execCommand.bind(document);
    document.execCommand = cmd => { if (cmd === 'copy') window.__copied = document.activeElement.value || String(getSelection()); return real(cmd); };
    if (navigator.clipboard) navigator.clipboard.writeText = async t => { window.__copied = t; };
  });
  await button(B.page, '결과 공유').click();
  const copied = await eventually(() => B.page.evaluate(() => window.__copied || false), 'the copy');
  const st = await state(A);
  const r = st.rests.find(x => x.name === st.confirmed.name && x.kind === 'meal');
  const d = new Date(st.confirmed.d + 'T12:00:00');
  const day = (d.getMonth() + 1) + '월 ' + d.getDate() + '일(' + '일월화수목금토'[d.getDay()] + ')';
  // The join link is the one the group tab shows.
  const link = await B.page.evaluate(async () => { location.hash = location.hash.replace(/\/?$/, '') + '/info'; return true; })
    .then(() => waitText(B.page, '#join-link', '/j/'));
  await drawTab(B, LAN_URL);
  assert.equal(copied, '[하루 점심] ' + day + ' 점심: ‘' + st.confirmed.name + '’' + (r.category ? '(' + r.category + ')' : '') +
    // The unvisited place's fixed memo is no news to the team: it is left out.
    (r.memo && st.confirmed.name !== (await api(B.page, '/api/me')).new_name ? ' · ' + r.memo : '') + ' · ' + link);
  assert.ok(!copied.includes('우리 점심'), 'the page title is not repeated');
  // A confirmed day shows its place once on the draw screen.
  const names = await B.page.locator('main .name').allTextContents();
  assert.equal(names.filter(n => n.trim() === st.confirmed.name).length, 1, 'shown: ' + names.join(', '));
  await voiceChecked(B);
}));

/* The API requests made while `load` runs, each as it starts and as it ends, in order. */
async function apiRequestsDuring(u, load) {
  const seen = [];
  const onRequest = r => { if (r.url().includes('/api/')) seen.push({ url: r.url(), at: 'start' }); };
  const onFinished = r => { if (r.url().includes('/api/')) seen.push({ url: r.url(), at: 'end' }); };
  u.page.on('request', onRequest);
  u.page.on('requestfinished', onFinished);
  try { await load(); } finally {
    u.page.off('request', onRequest);
    u.page.off('requestfinished', onFinished);
  }
  return seen;
}
/* The group's state was asked for, with this category, before /api/me had answered. */
function assertStateBesideMe(seen, category) {
  const i = (what, at) => seen.findIndex(x => x.at === at && x.url.includes(what));
  assert.ok(i('/api/me', 'start') >= 0 && i('/state', 'start') >= 0, JSON.stringify(seen));
  assert.ok(i('/state', 'start') < i('/api/me', 'end'), 'the state is asked for before /api/me answers: ' + JSON.stringify(seen.map(x => x.at + ' ' + x.url.replace(/^.*\/api/, '')).slice(0, 6)));
  const states = seen.filter(x => x.at === 'start' && x.url.includes('/state')).slice(0, 1);
  assert.ok(states[0].url.includes('category=' + encodeURIComponent(category)), states[0].url);
}
const rememberedCategory = (u, want) => eventually(() => u.page.locator('#cat-filter').inputValue().then(v => v === want), 'the remembered category');

test('the draw screen asks for /api/me and the state together, with the category this browser chose last', step(async () => {
  await drawTab(B, LAN_URL);
  await B.page.locator('#cat-filter').selectOption('중식');
  await eventually(() => B.page.evaluate(id => localStorage.getItem('lw.cat.' + id + '.meal') === '중식', g.id), 'the choice to be kept');
  const seen = await apiRequestsDuring(B, async () => {
    await B.page.reload();
    await B.page.locator('#draw-result .name').waitFor();
    await rememberedCategory(B, '중식');
  });
  assertStateBesideMe(seen, '중식');
  await B.page.locator('#cat-filter').selectOption('');
}));

test('the bare address brings a member back to the group last open in this browser, listed first at home', step(async () => {
  const h = await makeGroup(A, '오후 간식', [['설빙', 'dessert', '카페']], '민수');
  await joinGroup(B, h.code, '지은');
  // A fresh document each time: moving within the page keeps the S.me it started with.
  const openBare = async () => { await B.page.goto('about:blank'); await B.page.goto(LAN_URL + '/'); };
  const firstGroup = () => B.page.locator('main .group-link strong').first().textContent();
  await drawTab(B, LAN_URL);
  await B.page.locator('#cat-filter').selectOption('중식');
  await eventually(() => B.page.evaluate(id => localStorage.getItem('lw.cat.' + id + '.meal') === '중식', g.id), 'the choice to be kept');
  const seen = await apiRequestsDuring(B, async () => {
    await openBare();
    await eventually(() => B.page.evaluate(() => location.hash).then(x => x === '#/g/' + g.id), 'back in ‘하루 점심’');
    await B.page.locator('#draw-result .name').waitFor();
    await rememberedCategory(B, '중식');
  });
  // The group's state, with the category chosen last, is asked for beside /api/me here too.
  assertStateBesideMe(seen, '중식');
  await B.page.locator('#cat-filter').selectOption('');
  await B.page.goto(LAN_URL + '/#/g/' + h.id);
  await B.page.locator('#draw-result').waitFor();
  await openBare();
  await eventually(() => B.page.evaluate(() => location.hash).then(x => x === '#/g/' + h.id), 'back in ‘오후 간식’');
  await waitText(B.page, '.ghead h1', '오후 간식');
  // Home is one click away, with the group last open at the top of the list.
  await B.page.locator('#brand').click();
  await waitText(B.page, 'main h2', '내 그룹');
  assert.equal(await firstGroup(), '오후 간식');
  // Home asked for by its address stays home.
  await B.page.goto('about:blank');
  await B.page.goto(LAN_URL + '/#/');
  await waitText(B.page, 'main h2', '내 그룹');
  assert.equal(await B.page.evaluate(() => location.hash), '#/');
  // No longer a member: home as before, and the group is no longer remembered.
  assert.ok((await api(B.page, '/api/g/' + h.id + '/leave', {})).ok);
  await openBare();
  await waitText(B.page, 'main h2', '내 그룹');
  assert.equal(await B.page.evaluate(() => location.hash), '');
  assert.equal(await firstGroup(), '하루 점심');
  assert.equal(await B.page.evaluate(() => localStorage.getItem('lw.group')), null);
  assert.deepEqual(B.errors, []);
  await voiceChecked(B);
}));

test('small screens: the sticky bar leaves the result whole, toasts leave the group title clear, a still draw counts down', step(async () => {
  for (const name of ['설빙', '공차', '스타벅스']) assert.ok((await api(A.page, '/api/g/' + g.id + '/add', { name, kind: 'dessert', category: '카페', memo: '오후 세 시까지 아메리카노 반값 행사' })).ok);
  // Only real places: each has a category and a memo, the longest result card there is.
  assert.ok((await api(A.page, '/api/g/' + g.id + '/settings', { name: '하루 점심', include_new: false, exclude_week: true, member_edit: true, resp_threshold: 3 })).ok);
  const S = await newUser(LAN_URL, { viewport: SMALL_PHONE, reducedMotion: 'reduce', name: 'S' });
  await S.open('/');
  await joinGroup(S, g.code, '서연');
  await S.page.evaluate(() => localStorage.setItem('lw.kind', 'dessert'));
  await drawTab(S, LAN_URL);
  await button(S.page, '뽑기').click();
  // Without motion the stage says how long until the result.
  await waitText(S.page, '.stage .stage-wait', '결과까지');
  await S.page.locator('#draw-result .fair').waitFor();
  await S.page.locator('.stage .stage-wait').waitFor({ state: 'detached' });
  // With a like, the bar holds the votes and the 확정 button: at its tallest.
  await S.page.locator('.vote.up').click();
  await S.page.getByRole('button', { name: /확정하기$/ }).waitFor();
  await S.page.evaluate(() => window.scrollTo(0, 0));
  const [fair, bar] = await Promise.all([S.page.locator('#draw-result .fair').boundingBox(), S.page.locator('#draw-bar').boundingBox()]);
  assert.ok(fair.y + fair.height <= bar.y + 1, 'the claim ends at ' + (fair.y + fair.height) + ', the bar starts at ' + bar.y);
  // A long toast on a phone leaves the group's title and tabs visible.
  // Two toasts at once: only the newest shows, so they never stack down over the title.
  await S.page.evaluate(() => {
    for (const text of ['먼저 온 알림입니다.', '아주 긴 알림이 두 줄이 되어도 그룹 이름과 탭을 가리지 않습니다. 정말 그런지 봅니다.']) {
      const t = document.createElement('div'); t.className = 'toast'; t.textContent = text; document.querySelector('#toasts').appendChild(t);
    }
  });
  assert.equal(await S.page.locator('#toasts .toast').first().isVisible(), false);
  const [t, title] = await Promise.all([S.page.locator('#toasts .toast').last().boundingBox(), S.page.locator('.ghead h1').boundingBox()]);
  assert.ok(t.y >= title.y + title.height || t.y + t.height <= title.y, 'the toast (' + t.y + '–' + (t.y + t.height) + ') covers the title (' + title.y + '–' + (title.y + title.height) + ')');
  assert.deepEqual(S.errors, []);
}));
