// The whole client in real Chromium against the real server, step by step as a team
// would use it: A sits at the installing PC (local, administrator), B and C are
// colleagues on the LAN (through the forwarder, so the server sees 127.0.0.2).
// The steps build on each other and run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { URL, LAN_URL, PHONE, DESKTOP, PIN, button, link, newUser, closeBrowser, axeEveryMode, eventually, textOf, waitText, shot, sleep, step } from './lib.mjs';
import { decodeModules, formatLevel, readDrawnQr } from './qr-read.mjs';

const XSS = '<img src=x onerror=alert(1)>';
let A, B, C;
const G1 = {}, G2 = {};

before(async () => {
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  B = await newUser(LAN_URL, { viewport: PHONE, name: 'B' });
});
after(closeBrowser);

const formWith = (page, heading) => page.locator('form', { has: page.getByRole('heading', { name: heading, exact: true }) });
const groupId = page => Number((/#\/g\/(\d+)/.exec(page.url()) || [])[1]);
const resultName = page => textOf(page, '.result .name');
/* Waits until the page shows the given spin at rest (the reel or wheel stopped) and returns the shown name. */
async function landed(page, spinId) {
  return eventually(async () => {
    const rest = (await page.locator('.stage[data-spinning="true"]').count()) === 0;
    const shown = await page.locator('.result').getAttribute('data-spin-id');
    return rest && shown === String(spinId) ? resultName(page) : false;
  }, 'spin ' + spinId + ' to land');
}
/* Waits until the server has a new spin (other than the one given) and returns the state. */
async function newSpin(page, id, oldId = null, kind = 'meal') {
  return eventually(async () => {
    const st = await serverState(page, id, kind);
    return st.spin && st.spin.id !== oldId ? st : false;
  }, 'a new spin on the server');
}
async function serverState(page, id, kind = 'meal') {
  return page.evaluate(async ([id, kind]) => (await fetch('/api/g/' + id + '/state?kind=' + kind)).json(), [id, kind]);
}
async function confirmDialog(page, okName) {
  const dlg = page.locator('dialog[open]');
  await dlg.waitFor();
  await dlg.getByRole('button', { name: okName, exact: true }).click();
  await page.locator('dialog[open]').waitFor({ state: 'detached' }).catch(() => {});
}

test('before the setup a LAN visitor is sent to the installing PC, which runs it', step(async () => {
  await B.open('/');
  await waitText(B.page, 'main h1', '초기 설정이 아직 끝나지 않았습니다');
  assert.equal(await B.page.getByLabel('관리자 PIN').count(), 0, 'no setup form on a LAN PC');

  await A.open('/');
  await waitText(A.page, 'main h1', '환영합니다');
  // These two screens exist only before the setup: axe-core checks them here.
  const found = [...await axeEveryMode(B.page, 'waiting for the setup'), ...await axeEveryMode(A.page, 'setup')];
  assert.deepEqual(found, [], found.join('\n'));
  await A.page.getByLabel('페이지 제목', { exact: true }).fill('우리 점심');
  await A.page.getByLabel('관리자 PIN', { exact: true }).fill(PIN);
  await A.page.getByLabel('관리자 IP 주소', { exact: true }).fill('gateway');
  await button(A.page, '설정 마치기').click();
  // The PIN is shorter than the help asks for: the page asks first; cancelled, nothing is sent.
  const dlg = A.page.locator('dialog[open]');
  await waitText(A.page, 'dialog[open]', '짧은 PIN은 같은 네트워크의 누군가가 맞혀 볼 수 있습니다. 4자리 PIN을 그래도 저장할까요?');
  await dlg.getByRole('button', { name: '취소', exact: true }).click();
  assert.equal((await (await A.page.request.get(URL + '/api/me')).json()).setup_done, false);
  await button(A.page, '설정 마치기').click();
  await dlg.getByRole('button', { name: '그래도 저장', exact: true }).click();
  // The server's own message reaches the user unchanged.
  await waitText(A.page, '.form-msg.err', 'IP 형식이 올바르지 않습니다: gateway');
  await A.page.getByLabel('관리자 IP 주소', { exact: true }).fill('');
  await button(A.page, '설정 마치기').click();
  await dlg.getByRole('button', { name: '그래도 저장', exact: true }).click();
  await waitText(A.page, 'main h1', '우리 점심');
  assert.equal(await textOf(A.page, '#brand-title'), '우리 점심');
  await shot(A.page, 'desktop-home-empty', { full: false });

  await button(B.page, '다시 확인').click();
  await waitText(B.page, 'main h1', '우리 점심');
  await B.page.getByRole('heading', { name: '공유코드로 참여하기' }).waitFor();
}));

test('a group is created, and its invite QR code reads back as the join link', step(async () => {
  const create = formWith(A.page, '새 그룹 만들기');
  await create.getByLabel('그룹 이름').fill('개발팀 점심');
  await create.getByLabel('내 별명').fill('민수');
  await button(A.page, '그룹 만들기').click();
  await waitText(A.page, 'main h1', '개발팀 점심');
  await A.page.locator('#group-code').waitFor();
  G1.id = groupId(A.page);
  G1.code = await textOf(A.page, '#group-code');
  assert.match(G1.code, /^[A-HJ-NP-Z2-9]{6}$/);
  const joinLink = await textOf(A.page, '#join-link');
  assert.ok(joinLink.endsWith('/j/' + G1.code), joinLink);

  const qr = A.page.locator('.qr svg');
  const drawn = await readDrawnQr(qr);
  assert.ok(drawn, 'the drawn QR code reads');
  assert.equal(drawn.data, joinLink);
  // The symbol behind the picture: the same text, at level M.
  const modules = await A.page.evaluate(async t => (await import('/app/qr.js')).QR.encode(t).modules, joinLink);
  assert.equal(decodeModules(modules).data, joinLink);
  assert.equal(formatLevel(modules), 'M');
}));

test('a colleague joins through the /j/CODE link and then goes straight to the group', step(async () => {
  await B.open('/j/' + G1.code.toLowerCase());
  await waitText(B.page, 'main h2', '초대받은 그룹에 참여하기');
  assert.equal(await B.page.getByLabel('공유코드').inputValue(), G1.code);
  await shot(B.page, 'phone-join', { full: false, doc: true });
  const join = formWith(B.page, '초대받은 그룹에 참여하기');
  await join.getByLabel('내 별명').fill('지은');
  await button(B.page, '참여하기').click();
  await waitText(B.page, 'main h1', '개발팀 점심');
  assert.equal(groupId(B.page), G1.id);

  await B.open('/' + G1.code);
  await waitText(B.page, 'main h1', '개발팀 점심');
  assert.equal(await B.page.getByRole('button', { name: '참여하기' }).count(), 0);

  // The owner's member list picks the newcomer up by itself.
  await waitText(A.page, '.member-list', '지은');
  await shot(A.page, 'desktop-invite', { full: false, doc: true });
}));

test('list: places are added, edited and removed; a name that looks like markup stays text', step(async () => {
  await link(A.page, '목록').click();
  const add = formWith(A.page, '한 곳 추가');
  await add.waitFor();
  // The object particle follows the name's last sound; the odd name ends in "1" (일), read aloud.
  for (const [name, cat, memo, particle] of [['김밥천국', '분식', '', '을'], ['본죽', '한식', '죽 전문', '을'], ['스시로', '일식', '회전초밥', '를'], [XSS, '특수문자', '', '을']]) {
    await add.getByLabel('이름').fill(name);
    await add.getByLabel('카테고리 (선택)').fill(cat);
    await add.getByLabel('설명 (선택)').fill(memo);
    await button(A.page, '식사에 추가').click();
    await waitText(A.page, 'form .form-msg.ok', '‘' + name + '’' + particle + ' 추가했습니다');
  }
  await waitText(A.page, 'main .list', XSS);
  assert.equal(await A.page.locator('main img').count(), 0, 'no image element was made from the name');

  await add.getByLabel('이름').fill('김밥천국');
  await button(A.page, '식사에 추가').click();
  await waitText(A.page, 'form .form-msg.err', '‘김밥천국’은 이미 식사 목록에 있습니다');

  await button(A.page, '본죽 수정').click();
  const edit = A.page.locator('form.edit-form');
  await edit.getByLabel('이름', { exact: true }).fill('본죽&비빔밥');
  await edit.getByLabel('설명', { exact: true }).fill('죽과 비빔밥');
  await edit.getByRole('button', { name: '저장' }).click();
  await waitText(A.page, 'main .list', '본죽&비빔밥');
  await waitText(A.page, 'main .list', '죽과 비빔밥');

  await button(A.page, '스시로 삭제').click();
  await waitText(A.page, 'dialog[open]', '‘스시로’를 목록에서 삭제할까요?');
  await confirmDialog(A.page, '삭제');
  await eventually(async () => !((await textOf(A.page, 'main .card')).includes('스시로')), '스시로 to leave the list');

  // The colleague sees the same list, with the odd name as plain text and no script run.
  await link(B.page, '목록').click();
  await waitText(B.page, 'main .list', XSS);
  await waitText(B.page, 'main .list', '본죽&비빔밥');
  assert.equal(await B.page.locator('main img').count(), 0);
  // On the phone's reel too, filtered down to that one place: text, and the page keeps its width.
  await link(B.page, '뽑기').click();
  await B.page.locator('#cat-filter').selectOption('특수문자');
  await waitText(B.page, '.slot', XSS);
  await shot(B.page, 'phone-draw-long-name', { full: false });
  await B.page.locator('#cat-filter').selectOption('');
  await waitText(B.page, '.card-head', '4곳');   // 김밥천국, 본죽&비빔밥, the odd name, 안 가본 데 가기
  assert.equal(await B.page.locator('main img').count(), 0);
  assert.deepEqual([...A.alerts, ...B.alerts], []);
}));

test('keyboard: the kind tabs follow the arrow keys and the focused control is outlined', step(async () => {
  const tab = A.page.getByRole('tab', { name: '식사' });
  await tab.focus();
  await A.page.keyboard.press('ArrowRight');
  const dessert = A.page.getByRole('tab', { name: '디저트·커피' });
  await eventually(async () => (await dessert.getAttribute('aria-selected')) === 'true', 'the dessert tab to be chosen');
  assert.ok(await dessert.evaluate(e => e === document.activeElement), 'focus follows the chosen tab');
  await waitText(A.page, 'main h2', '디저트·커피 목록');
  await A.page.keyboard.press('ArrowLeft');
  await waitText(A.page, 'main h2', '식사 목록');
  await A.page.keyboard.press('Tab');
  const ring = await A.page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  assert.notEqual(ring, 'none', 'the focused control shows a ring');
}));

test('uploads: the CSV template adds new places and skips listed ones; a broken workbook is refused', step(async () => {
  const res = await A.page.request.get(URL + '/template.csv');
  assert.equal(res.status(), 200);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lw-up-'));
  const csv = path.join(dir, '식당목록_양식.csv');
  fs.writeFileSync(csv, await res.body());
  await A.page.locator('#up-file').setInputFiles(csv);
  await waitText(A.page, '#up-name', '식당목록_양식.csv');
  await button(A.page, '파일 미리 보기').click();
  // The template's header is seen and skipped, its columns taken as they stand.
  await waitText(A.page, '#import-preview tr.is-header', '머리글');
  await button(A.page, '5곳 가져오기').click();
  // 김밥천국 is listed (skipped); 본죽 is new since the rename; 스시로 comes back; two desserts are new.
  // The message says where the places went and why the skipped row was skipped.
  const said = await waitText(A.page, 'form .form-msg.ok', '식당목록_양식.csv: 4곳 추가: 식사 2곳, 디저트·커피 2곳(스타벅스, 투썸플레이스).');
  assert.ok(said.includes('1곳 건너뜀: 김밥천국(이미 목록에 있음).'), said);
  await waitText(A.page, 'main .list', '스시로');

  const bad = path.join(dir, 'broken.xlsx');
  fs.writeFileSync(bad, 'this is not a workbook');
  await A.page.locator('#up-file').setInputFiles(bad);
  await button(A.page, '파일 미리 보기').click();
  await waitText(A.page, 'form .form-msg.err', '파일을 읽지 못했습니다: ');

  await A.page.getByRole('tab', { name: '디저트·커피' }).click();
  await waitText(A.page, 'main .list', '스타벅스');
  await waitText(A.page, 'main .list', '투썸플레이스');
  await shot(A.page, 'desktop-list', { full: false, doc: true });
  await A.page.getByRole('tab', { name: '식사' }).click();
  await waitText(A.page, 'main h2', '식사 목록');
  fs.rmSync(dir, { recursive: true, force: true });
}));

test('the draw: spinning waits for the server, both browsers land on the same place, and the buttons follow the rules', step(async () => {
  await link(A.page, '뽑기').click();
  await link(B.page, '뽑기').click();
  await button(A.page, '뽑기').waitFor();
  await button(B.page, '뽑기').waitFor();

  // Hold the server's reply back: nothing may move before it arrives.
  await A.page.route('**/api/g/*/spin', async route => { await sleep(1200); await route.continue(); });
  await button(A.page, '뽑기').click();
  await sleep(700);
  assert.equal(await A.page.locator('.stage[data-spinning="true"]').count(), 0, 'the reel does not move before the reply');
  assert.equal(await A.page.locator('.actions [aria-busy="true"]').count(), 1, 'the button shows it is busy');
  await A.page.locator('.stage[data-spinning="true"]').waitFor({ timeout: 5000 });
  await A.page.unroute('**/api/g/*/spin');

  const st1 = await newSpin(A.page, G1.id);
  assert.equal(await landed(A.page, st1.spin.id), st1.spin.name, 'the result is the name the server drew');
  assert.equal(await textOf(A.page, '.slot-row:nth-child(2)'), st1.spin.name, 'the reel stops on it');
  assert.equal(await landed(B.page, st1.spin.id), st1.spin.name, 'the colleague sees the same draw');
  await shot(A.page, 'desktop-draw', { doc: true });

  // Threshold 3: the colleague may not draw again yet; the owner may.
  await waitText(B.page, '.hint', '다시 뽑으려면 싫어요가 3개 이상 필요합니다 (지금 0개)');
  assert.equal(await button(B.page, '다시 뽑기').count(), 0);
  assert.equal(await button(B.page, '뽑기').count(), 0);
  await button(A.page, '다시 뽑기').waitFor();

  // The owner lowers the threshold to 1; one dislike then lets the colleague draw again.
  await link(A.page, '그룹').click();
  await A.page.getByLabel('다시 뽑기에 필요한 싫어요 수').fill('1');
  await button(A.page, '설정 저장').click();
  await waitText(A.page, '.toast', '그룹 설정을 저장했습니다');
  await link(A.page, '뽑기').click();

  await B.page.locator('.vote.down').click();
  await eventually(async () => (await B.page.locator('.vote.down').getAttribute('aria-pressed')) === 'true', 'my dislike to be marked');
  assert.ok(await B.page.locator('.vote.up').isDisabled(), 'votes are final');
  assert.equal(await textOf(B.page, '.vote.down .n'), '1');
  await button(B.page, '다시 뽑기').waitFor();

  // The colleague watches as a roulette wheel and draws again.
  await B.page.locator('label', { hasText: '룰렛' }).click();
  await B.page.locator('.wheel').waitFor();
  await button(B.page, '다시 뽑기').click();
  const st2 = await newSpin(B.page, G1.id, st1.spin.id);
  assert.equal(await landed(B.page, st2.spin.id), st2.spin.name);
  // The wheel's pointer (at the top) stands over the drawn name's segment.
  const wheel = await B.page.evaluate(() => {
    const rot = document.querySelector('.wheel .rot');
    const deg = Number((/rotate\((-?[\d.e-]+)deg\)/.exec(rot.style.transform) || [])[1]);
    return { deg, n: rot.querySelectorAll('.seg').length, win: rot.querySelector('.seg.win')?.dataset.i };
  });
  const under = Math.floor(((((-wheel.deg) % 360) + 360) % 360) / (360 / wheel.n));
  assert.equal(under, st2.names.indexOf(st2.spin.name));
  assert.equal(Number(wheel.win), under);
  assert.equal(await landed(A.page, st2.spin.id), st2.spin.name, 'the owner sees the new draw land');
  await shot(B.page, 'phone-draw-roulette', { full: false, doc: true });

  // Likes outnumber dislikes: anyone may confirm.
  await A.page.locator('.vote.up').click();
  // 로 after a vowel or ㄹ, 으로 after any other final consonant.
  const confirmName = new RegExp('^‘' + st2.spin.name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '’(으로|로) 확정하기$');
  await button(B.page, confirmName).waitFor();
  await B.page.locator('.vote.up').click();
  await eventually(async () => (await textOf(B.page, '.vote.up .n')) === '2', 'two likes');
  await button(B.page, confirmName).click();
  await waitText(B.page, '.result .kicker', '확정');
  await waitText(A.page, '.result .kicker', '확정');
  await waitText(A.page, '#draw-result .name', st2.spin.name);
  for (const p of [A.page, B.page]) {
    assert.equal(await button(p, '뽑기').count(), 0);
    assert.equal(await button(p, '다시 뽑기').count(), 0);
  }

  // The chosen view is kept by the server.
  await B.page.reload();
  await B.page.locator('.wheel').waitFor();
  G1.confirmed = st2.spin.name;
}));

test('"안 가본 데 가기" can be drawn, confirmed and then given the real name', step(async () => {
  // Home by its address: the bare one would bring A back to the group last open.
  await A.open('/#/');
  const create = formWith(A.page, '새 그룹 만들기');
  await create.getByLabel('그룹 이름').fill('회식 모임');
  await button(A.page, '그룹 만들기').click();
  await waitText(A.page, 'main h1', '회식 모임');
  G2.id = groupId(A.page);
  await link(A.page, '뽑기').click();
  await button(A.page, '뽑기').click();
  const st = await newSpin(A.page, G2.id);
  assert.equal(await landed(A.page, st.spin.id), '안 가본 데 가기');
  await A.page.locator('.vote.up').click();
  await button(A.page, '‘안 가본 데 가기’로 확정하기').click();
  const today = A.page.locator('.today');
  await today.getByLabel('간 곳의 이름').fill('동네분식');
  await today.getByLabel('카테고리 (선택)').fill('분식');
  await button(A.page, '이름 저장').click();
  await waitText(A.page, '.result .name', '동네분식');
  await A.page.locator('.today').waitFor({ state: 'detached' });

  await link(A.page, '기록').click();
  await waitText(A.page, 'main .list', '동네분식');
  await waitText(A.page, 'main .list', '뽑을 때는 ‘안 가본 데 가기’');
  await link(A.page, '목록').click();
  await waitText(A.page, 'main .list', '동네분식');
}));

test('a list code carries one group\'s list into another', step(async () => {
  await A.page.goto(URL + '/#/g/' + G1.id + '/list');
  await button(A.page, '목록 공유코드 만들기').click();
  const box = A.page.getByLabel('목록 공유코드', { exact: true });
  await box.waitFor();
  const code = await box.inputValue();
  assert.match(code, /^LW2\./);
  const count = Number((/(\d+)곳이 담긴/.exec(await textOf(A.page, 'main')) || [])[1]);
  assert.equal(count, 7, '5 meals (XSS name included) and 2 desserts');

  await A.page.goto(URL + '/#/g/' + G2.id + '/list');
  const imp = A.page.getByLabel('목록 가져오기');
  await imp.fill('LW2.broken');
  await button(A.page, '가져오기').click();
  await waitText(A.page, 'form .form-msg.err', '목록 공유코드가 올바르지 않습니다');
  await imp.fill('  ' + code + '\n');
  await button(A.page, '가져오기').click();
  await waitText(A.page, 'form .form-msg.ok', count + '곳 추가: 식사 5곳, 디저트·커피 2곳.');
  await waitText(A.page, 'main .list', '김밥천국');
  await waitText(A.page, 'main .list', XSS);
}));

test('statistics: the group\'s figures and charts', step(async () => {
  await A.page.goto(URL + '/#/g/' + G1.id + '/stats');
  await waitText(A.page, '.tiles', '확정률');
  const tile = async k => (await A.page.locator('.tile', { hasText: k }).locator('.v').first().textContent()).trim();
  assert.equal(await tile('뽑기'), '2번');
  assert.equal(await tile('확정률'), '50%');
  assert.equal(await tile('구성원'), '2명');
  assert.ok(await A.page.locator('main svg.chart').count() >= 3, 'charts are drawn');
  await waitText(A.page, 'main svg.chart', G1.confirmed);
  await shot(A.page, 'desktop-stats', { full: false, doc: true });
}));

test('administration: PIN login from another PC, settings, and deleting a group', step(async () => {
  await B.open('/#/admin');
  await waitText(B.page, 'main h1', '관리자 로그인');
  await B.page.getByLabel('관리자 PIN').fill('0000');
  await button(B.page, '로그인').click();
  await waitText(B.page, '.form-msg.err', 'PIN이 맞지 않습니다');
  await B.page.getByLabel('관리자 PIN').fill(PIN);
  await button(B.page, '로그인').click();
  await waitText(B.page, 'main h1', '관리');
  await waitText(B.page, 'main table', '개발팀 점심');
  await waitText(B.page, 'main table', '회식 모임');

  // The installing PC turns group creation off for everybody but administrators.
  await A.open('/#/admin');
  await waitText(A.page, 'main h1', '관리');
  await A.page.getByLabel('누구나 그룹을 만들 수 있음').uncheck();
  await button(A.page, '설정 저장').click();
  await waitText(A.page, '.toast', '설정을 저장했습니다');
  await shot(A.page, 'desktop-admin', { full: false, doc: true });

  C = await newUser(LAN_URL, { viewport: PHONE, reducedMotion: 'reduce', name: 'C' });
  await C.open('/');
  await waitText(C.page, 'main', '관리자만 그룹을 만들 수 있습니다');

  await button(B.page, '회식 모임 그룹 삭제').click();
  await waitText(B.page, 'dialog[open]', '‘회식 모임’ 그룹을 지울까요?');
  await confirmDialog(B.page, '그룹 지우기');
  await waitText(B.page, '.toast', '그룹을 지웠습니다: 회식 모임');
  await eventually(async () => !(await textOf(B.page, 'main table')).includes('회식 모임'), 'the group to leave the table');

  await A.page.goto(URL + '/#/g/' + G2.id);
  await waitText(A.page, '.form-msg.err', '이 그룹의 구성원이 아닙니다');
}));

test('with reduced motion the draw fades in without spinning; a hidden tab stops polling; leaving a group asks first', step(async () => {
  const join = formWith(C.page, '공유코드로 참여하기');
  await join.getByLabel('공유코드').fill(' ' + G1.code.toLowerCase() + ' ');
  await join.getByLabel('내 별명').fill('');
  await button(C.page, '참여하기').click();
  await waitText(C.page, 'main h1', '개발팀 점심');
  await waitText(C.page, '.ghead .meta', '손님');

  await C.page.getByRole('tab', { name: '디저트·커피' }).click();
  await button(C.page, '뽑기').waitFor();
  await C.page.evaluate(() => {
    window.__rows = 0;
    new MutationObserver(() => { window.__rows = Math.max(window.__rows, document.querySelectorAll('.slot-row').length); })
      .observe(document.querySelector('main'), { childList: true, subtree: true });
  });
  await button(C.page, '뽑기').click();
  const st = await newSpin(C.page, G1.id, null, 'dessert');
  assert.equal(await landed(C.page, st.spin.id), st.spin.name);
  assert.ok(await C.page.evaluate(() => window.__rows) <= 3, 'no long reel was built to spin');
  await shot(C.page, 'phone-draw-slot', { full: false, doc: true });

  // A hidden tab stops asking for the state; showing it again asks at once.
  // The page's timers run on Playwright's clock, so nine seconds pass at once.
  await C.page.clock.install();
  await C.page.reload();
  await C.page.locator('.result').waitFor();
  const asked = [];
  C.page.on('request', r => { if (r.url().includes('/state?')) asked.push(Date.now()); });
  const visibility = hidden => C.page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await eventually(() => asked.length > 0, 'a poll while visible');
  await visibility(true);
  asked.length = 0;
  await C.page.clock.runFor(9000);
  await sleep(300);   // a request the timers started would show by now
  assert.equal(asked.length, 0, 'no polling while hidden');
  await visibility(false);
  await eventually(() => asked.length > 0, 'a fetch on showing the tab', 1500);

  await link(C.page, '그룹').click();
  await button(C.page, '그룹 나가기').click();
  await waitText(C.page, 'dialog[open]', '이 그룹에서 나갈까요?');
  await confirmDialog(C.page, '취소');
  await waitText(C.page, 'main h1', '개발팀 점심');
  await button(C.page, '그룹 나가기').click();
  await confirmDialog(C.page, '나가기');
  await waitText(C.page, 'main', '아직 참여한 그룹이 없습니다');
}));

/* A picture of a main screen: besides fitting its width (shot), it shows its subject
   on the part of the page the picture holds, in the theme asked for (the page's
   background: light #f7f4f0, dark #121316). */
const THEME_BG = { light: 'rgb(247, 244, 240)', dark: 'rgb(18, 19, 22)' };
async function picture(page, name, subject, { theme = 'light', full = true, doc = false } = {}) {
  await shot(page, name, { full, doc });
  const seen = await page.evaluate(sel => {
    const e = document.querySelector(sel);
    const b = e && e.getBoundingClientRect();
    return { box: b && { top: b.top, bottom: b.bottom, width: b.width, height: b.height }, height: innerHeight,
      bg: getComputedStyle(document.body).backgroundColor };
  }, subject);
  assert.ok(seen.box && seen.box.width > 0 && seen.box.height > 0, name + ': ' + subject + ' is drawn');
  if (!full) assert.ok(seen.box.top < seen.height && seen.box.bottom > 0, name + ': ' + subject + ' is on the first screen (' + seen.box.top + '–' + seen.box.bottom + ' of ' + seen.height + ')');
  assert.equal(seen.bg, THEME_BG[theme], name + ': the ' + theme + ' theme');
}

test('the main screens at phone and desktop sizes, light and dark: each fits its width and shows its subject in its theme', step(async () => {
  // The pictures show what the steps before made; without it they would show empty screens.
  assert.ok(A && B, 'the browsers were started');
  assert.ok(G1.id && G1.code && G1.confirmed, 'the group, its code and a confirmed draw were made');
  await B.page.goto(LAN_URL + '/#/');
  await waitText(B.page, 'main h1', '우리 점심');
  await picture(B.page, 'phone-home', 'main h1');
  await B.page.goto(LAN_URL + '/#/g/' + G1.id + '/list');
  await waitText(B.page, 'main .list', '김밥천국');
  await picture(B.page, 'phone-list', 'main .list', { full: false });
  await B.page.goto(LAN_URL + '/#/g/' + G1.id + '/info');
  await B.page.locator('.qr svg').waitFor();
  await picture(B.page, 'phone-invite', '.qr svg', { full: false, doc: true });
  await B.page.goto(LAN_URL + '/#/g/' + G1.id + '/stats');
  await waitText(B.page, '.tiles', '확정률');
  await picture(B.page, 'phone-stats', '.tiles');
  await B.page.goto(LAN_URL + '/#/manual');
  await waitText(B.page, 'article#manual h1', '라들휠 사용 설명서');
  await picture(B.page, 'phone-manual', 'article#manual h1', { full: false, doc: true });

  const D = await newUser(LAN_URL, { viewport: PHONE, colorScheme: 'dark', name: 'D' });
  await D.open('/j/' + G1.code);
  await formWith(D.page, '초대받은 그룹에 참여하기').getByLabel('내 별명').fill('도윤');
  await button(D.page, '참여하기').click();
  await waitText(D.page, 'main h1', '개발팀 점심');
  await waitText(D.page, '.result .kicker', '확정');
  await picture(D.page, 'phone-dark-draw', '.result .kicker', { theme: 'dark', full: false, doc: true });
  await D.page.setViewportSize(DESKTOP);
  await D.page.goto(LAN_URL + '/#/g/' + G1.id + '/history');
  await waitText(D.page, 'main .list', G1.confirmed);
  await picture(D.page, 'desktop-dark-history', 'main .list', { theme: 'dark', full: false, doc: true });
  assert.deepEqual(D.errors, []);
}, { mustRun: true }));

test('no browser met a script error or an alert', () => {
  assert.ok(A && B, 'the browsers were started');
  for (const u of [A, B, C].filter(Boolean)) {
    assert.deepEqual(u.errors, []);
    assert.deepEqual(u.alerts, []);
  }
});
