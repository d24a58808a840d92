// The page's explanations in the other engines (Firefox, WebKit; see engines.mjs):
// a colleague's screen in that engine meets two presses at once, a draw with likes
// ahead, the shared result, an import report and a lost server. Everything is done
// from inside the page (clicks, a held request, a failing network), so it works
// the same through every driver. Chromium runs the same behaviours in truth.test.mjs.
// A draw is moved to an earlier day in the server's database (LW_DB from run.sh).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dayShort } from '../../static/app/format.js';
import { URL, LAN_URL, DESKTOP, SMALL_PHONE, newUser, closeBrowser, makeGroup, api, eventually, step } from './lib.mjs';
import { available, openScreen, closeAll } from './engines.mjs';

const { engines, missing } = available();
const others = engines.filter(e => e !== 'chromium');
let A;

// With no other engine there is no test below; a skipped one keeps the file
// honest, and no browser is started (one left open would keep node waiting).
if (!others.length) test('the page in the other engines', { skip: 'no engine besides chromium' + (missing.length ? '; not run: ' + missing.join(', ') : '') }, () => {});

before(async () => {
  if (!others.length) return;
  A = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  await A.open('/');
});
after(async () => {
  console.log('e2e engines: ' + (others.length ? others.join(', ') : 'none besides chromium') + (missing.length ? '; not run: ' + missing.join(', ') : ''));
  await closeAll();
  await closeBrowser();
});

/* In the page: helpers the steps below share, kept on window. */
function install() {
  const realFetch = window.fetch.bind(window);
  window.__t = {
    // A POST to this action waits until release(): the person pressed, someone else was quicker.
    hold(action) {
      window.__t.gate = new Promise(r => { window.__t.release = r; });
      window.fetch = async (url, init) => {
        if (init && init.method === 'POST' && String(url).endsWith('/' + action) && window.__t.gate) {
          const g = window.__t.gate; window.__t.gate = null; await g;
        }
        return realFetch(url, init);
      };
    },
    // The server is gone: every request fails as a lost connection does.
    down() { window.fetch = () => Promise.reject(new TypeError('Failed to fetch')); },
    up() { window.fetch = realFetch; window.dispatchEvent(new Event('online')); },
    click(sel) { const b = document.querySelector(sel); if (!b) throw new Error('no ' + sel); b.click(); return true; },
    text: sel => { const n = document.querySelector(sel); return n ? n.textContent.trim() : null; },
    toasts: () => [...document.querySelectorAll('#toasts .toast')].map(t => (t.classList.contains('err') ? 'ERR ' : '') + t.textContent),
  };
  // What a copy puts on the clipboard, whichever way the page copies.
  const ec = document.execCommand.bind(document);
  document.execCommand = cmd => { if (cmd === 'copy') window.__t.copied = document.activeElement && document.activeElement.value; return ec(cmd); };
  if (navigator.clipboard) navigator.clipboard.writeText = async text => { window.__t.copied = text; };
  return true;
}
// The address a shared link starts with, for a screen opened at LAN_URL (this PC's
// loopback address): the public address, else the server's first LAN address.
const joinBase = me => (me.urls.public || '').replace(/\/+$/, '') || me.urls.lan[0] || new globalThis.URL(LAN_URL).origin;
const until = (s, fn, arg, what) => eventually(() => s.run(fn, arg), s.name + ': ' + what, 15000);

for (const engine of others) {
  let X, g;
  const open = async () => {
    await X.goto(LAN_URL + '/#/g/' + g.id);
    await until(X, () => !!document.querySelector('#draw-result') && !!document.querySelector('#draw-bar'), null, 'the draw tab');
    await X.run(install);
  };
  const state = () => api(A.page, '/api/g/' + g.id + '/state?kind=meal');

  test(engine + ': two presses of 뽑기 at once read as explained', step(async () => {
    g = await makeGroup(A, engine + ' 점심', [['김밥천국', 'meal', '분식'], ['떡볶이', 'meal', '분식'], ['교동짬뽕', 'meal', '중식', '짬뽕 맛집']], '민수');
    // Only real places, so that the shared message has a category.
    assert.ok((await api(A.page, '/api/g/' + g.id + '/settings', { name: engine + ' 점심', include_new: false, exclude_week: true, member_edit: true, resp_threshold: 3 })).ok);
    X = await openScreen(engine, LAN_URL, SMALL_PHONE);
    await X.goto(LAN_URL + '/');
    assert.ok((await X.run(code => fetch('/api/join', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ code, nick: '지은' }) }).then(r => r.json()), g.code)).ok);
    await open();
    await until(X, () => !!document.querySelector('[data-fk="spin"]'), null, 'the 뽑기 button');
    await X.run(() => { window.__t.hold('spin'); return window.__t.click('[data-fk="spin"]'); });
    assert.ok((await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' })).ok);
    await X.run(() => window.__t.release());
    await until(X, () => window.__t.toasts().includes('방금 다른 분이 먼저 뽑았습니다'), null, 'the explanation');
    assert.deepEqual((await X.run(() => window.__t.toasts())).filter(t => t.startsWith('ERR')), []);
    const spin = (await state()).spin;
    await until(X, name => !!document.querySelector('.stage').dataset.landedSpin && (document.querySelector('#draw-result .name') || {}).textContent === name, spin.name, 'the colleague\'s draw');
  }));

  test(engine + ': after a filter change the claim still describes the draw, and the filter says it prepares the next one', step(async () => {
    const st = await state();
    assert.equal(st.spin.category, '');
    const n = String(st.draw_names.length);
    await until(X, n => (document.querySelector('#draw-result .fair') || { dataset: {} }).dataset.pool === n, n, 'the claim');
    await X.run(() => { const s = document.querySelector('#cat-filter'); s.value = '분식'; s.dispatchEvent(new Event('change')); return true; });
    const note = await until(X, () => { const f = document.querySelector('.filter-note'); return f && !f.hidden && f.textContent; }, null, 'the filter note');
    assert.ok(note.startsWith('고른 카테고리는 다음 뽑기에 씁니다: ‘분식’ 카테고리의 후보 '), note);
    assert.equal(await X.run(() => document.querySelector('#draw-result .fair').dataset.pool), n);
    assert.ok((await X.run(() => document.querySelector('#draw-result .fair').textContent)).startsWith('후보 ' + n + '곳 중에서 뽑았습니다'));
    const reel = await X.run(() => [...document.querySelectorAll('.stage .slot-row span, .stage .wheel-names li')].map(x => x.textContent.trim()).filter(t => t && t !== '?'));
    assert.ok(reel.length && reel.every(r => st.draw_names.includes(r)), reel.join(', '));
    await X.run(() => { const s = document.querySelector('#cat-filter'); s.value = ''; s.dispatchEvent(new Event('change')); return true; });
    await until(X, () => document.querySelector('.filter-note').hidden, null, 'the note to go');
  }));

  test(engine + ': likes ahead ask for the confirmation; a second 확정 reads as explained; the result is shared', step(async () => {
    const spin = (await state()).spin;
    assert.ok((await api(A.page, '/api/g/' + g.id + '/vote', { spin_id: spin.id, vote: 1 })).ok);
    await until(X, () => ((document.querySelector('.hint') || {}).textContent || '').startsWith('좋아요가 더 많습니다. 확정하면 기록에 남습니다.'), null, 'the nudge');
    await until(X, () => !!document.querySelector('[data-fk="confirm"]'), null, 'the 확정 button');
    await X.run(() => { window.__t.hold('confirm'); return window.__t.click('[data-fk="confirm"]'); });
    assert.ok((await api(A.page, '/api/g/' + g.id + '/confirm', { spin_id: spin.id })).ok);
    await X.run(() => window.__t.release());
    await until(X, () => window.__t.toasts().includes('방금 다른 분이 먼저 확정했습니다'), null, 'the explanation');
    assert.deepEqual((await X.run(() => window.__t.toasts())).filter(t => t.startsWith('ERR')), []);
    await until(X, () => !!document.querySelector('[data-fk="share"]'), null, 'the share button');
    await X.run(() => window.__t.click('[data-fk="share"]'));
    const copied = await until(X, () => window.__t.copied || false, null, 'the copy');
    const st = await state();
    const r = st.rests.find(x => x.name === spin.name);
    assert.equal(copied, '[' + engine + ' 점심] ' + dayShort(st.confirmed.d) + ' 점심: ‘' + spin.name + '’(' + r.category + ')' + (r.memo ? ' · ' + r.memo : '') +
      ' · ' + joinBase(await api(A.page, '/api/me')) + '/j/' + g.code);
  }));

  test(engine + ': the next day, the open draw with likes ahead is offered as today\'s visit', step(async () => {
    assert.ok((await api(A.page, '/api/g/' + g.id + '/add', { name: '설빙', kind: 'dessert', category: '카페', memo: '' })).ok);
    assert.ok((await api(A.page, '/api/g/' + g.id + '/spin', { kind: 'dessert', category: '' })).ok);
    const spin = (await api(A.page, '/api/g/' + g.id + '/state?kind=dessert')).spin;
    assert.ok((await api(A.page, '/api/g/' + g.id + '/vote', { spin_id: spin.id, vote: 1 })).ok);
    await X.run(() => { localStorage.setItem('lw.kind', 'dessert'); });
    await X.reload();
    await until(X, () => ((document.querySelector('.hint') || {}).textContent || '').startsWith('좋아요가 더 많습니다'), null, 'the open dessert draw');
    // The day moves on under the draw, and the page remembers seeing it yesterday.
    execFileSync('sqlite3', [process.env.LW_DB, "UPDATE spins SET d = date('now', 'localtime', '-1 day') WHERE id = " + spin.id]);
    await X.run(([key, d]) => { const o = JSON.parse(localStorage.getItem(key)); o.d = d; localStorage.setItem(key, JSON.stringify(o)); },
      ['lw.open.' + g.id + '.dessert', execFileSync('date', ['-d', 'yesterday', '+%F']).toString().trim()]);
    await X.reload();
    const offer = await until(X, () => { const o = document.querySelector('.offer'); return o ? o.textContent : false; }, null, 'the offer');
    assert.ok(offer.includes('어제 뽑은 ‘' + spin.name + '’') && offer.includes('오늘 간 곳으로 기록에 남습니다'), offer);
    await X.run(() => { document.querySelector('[data-fk="offer-confirm"]').click(); return true; });
    const st = await eventually(async () => { const x = await api(A.page, '/api/g/' + g.id + '/state?kind=dessert'); return x.confirmed ? x : false; }, 'the confirmation');
    assert.equal(st.confirmed.spin_id, spin.id);
    assert.equal(st.confirmed.d, st.now.slice(0, 10));
    await X.run(() => { localStorage.setItem('lw.kind', 'meal'); });
    await X.reload();
    await until(X, () => !!document.querySelector('[aria-selected="true"][data-fk="kind-meal"]'), null, 'the meal tab again');
  }));

  test(engine + ': a paste says where its places went and which were skipped', step(async () => {
    await X.goto(LAN_URL + '/#/g/' + g.id + '/list');
    await until(X, () => !!document.querySelector('[data-fk="paste"]'), null, 'the paste box');
    await X.run(() => {
      const ta = document.querySelector('[data-fk="paste"]');
      ta.value = '공차\t커피\n김밥천국\n';
      ta.form.requestSubmit();
      return true;
    });
    // The preview first: the kind column is seen, the rows are shown, then imported as shown.
    await until(X, () => !!document.querySelector('#import-preview [data-fk="imp-go"]'), null, 'the preview');
    assert.equal(await X.run(() => document.querySelector('#imp-kind').value), 'auto');
    const shown = await X.run(() => [...document.querySelectorAll('#import-preview .import-items li')].map(li => li.textContent));
    assert.deepEqual(shown, ['공차디저트·커피', '김밥천국식사']);
    await X.run(() => { document.querySelector('#import-preview [data-fk="imp-go"]').click(); return true; });
    const said = await until(X, () => { const m = [...document.querySelectorAll('form .form-msg.ok')].map(n => n.textContent).find(Boolean); return m || false; }, null, 'the report');
    assert.ok(said.startsWith('1곳 추가: 디저트·커피 1곳(공차).'), said);
    assert.ok(said.endsWith('1곳 건너뜀: 김밥천국(이미 목록에 있음).'), said);
  }));

  test(engine + ': without the server the buttons wait, and the page looks again when the network is back', step(async () => {
    await X.goto(LAN_URL + '/#/g/' + g.id + '/list');
    await until(X, () => !!document.querySelector('[data-fk="paste"]'), null, 'the list tab');
    await X.run(install);
    await X.run(() => window.__t.down());
    await until(X, () => !document.querySelector('.offline').hidden, null, 'the offline banner');
    const enabled = await X.run(() => [...document.querySelectorAll('main button')].filter(b => !b.disabled && b.dataset.local === undefined).map(b => b.textContent.trim()));
    assert.deepEqual(enabled, [], 'buttons that need the server');
    await new Promise(r => setTimeout(r, 4000));
    const t0 = Date.now();
    await X.run(() => window.__t.up());
    await until(X, () => document.querySelector('.offline').hidden, null, 'the banner to go');
    assert.ok(Date.now() - t0 < 2000, 'back after ' + (Date.now() - t0) + ' ms');
    assert.equal(await X.run(() => [...document.querySelectorAll('main button')].filter(b => b.disabled).length), 0);
    if (X.errors) assert.deepEqual(X.errors, []);
  }));
}
