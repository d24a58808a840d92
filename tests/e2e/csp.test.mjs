// The page under its content policy in every engine that launches here: each screen,
// a draw that lands and is confirmed (confetti included), the statistics, the manual
// and the administration run without one refusal by the policy. A probe at the end
// (an inline style and an inline script) shows the policy is enforced and refusals
// are seen in that engine, so a quiet run means something.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, DESKTOP, closeBrowser, makeGroup, api, eventually } from './lib.mjs';
import { available, openScreen, closeAll } from './engines.mjs';

const POLICY = "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; frame-ancestors 'none'";
const { engines, missing } = available();
let owner;

before(async () => {
  owner = await openScreen('chromium', URL, DESKTOP, 'owner');
  await owner.goto(URL + '/');
});
after(async () => {
  console.log('e2e policy: engines ' + engines.join(', ') + (missing.length ? '; not run: ' + missing.join(', ') : ''));
  await closeAll();
  await closeBrowser();
});

const until = (s, fn, arg, what) => eventually(() => s.run(fn, arg), s.name + ': ' + what, 20000);
const shows = (s, text, what) => until(s, t => document.body.textContent.includes(t), text, what || text);
const has = (s, sel) => until(s, q => !!document.querySelector(q), sel, sel);

for (const engine of engines) {
  // Each engine on a group of its own: a confirmed draw ends that group's day.
  test(engine + ': every screen runs under the content policy without a refusal', async () => {
    const g = await makeGroup(owner.user, engine + ' 규칙 점심', [['김밥천국', 'meal', '분식', '참치김밥'], ['떡볶이', 'meal', '분식'],
      ['교동짬뽕', 'meal', '중식'], ['스타벅스', 'dessert', '카페']], '민수');
    const s = await openScreen(engine, URL, DESKTOP);
    try {
      // The page starts on the manual, so that every later screen is drawn while refusals are watched.
      await s.goto(URL + '/#/manual');
      await has(s, '#manual h1');
      assert.equal(await s.run(() => fetch('/').then(r => r.headers.get('content-security-policy'))), POLICY);
      assert.ok((await s.run(code => fetch('/api/join', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code, nick: '지은' }) }).then(r => r.json()), g.code)).ok);
      await s.run(() => {
        window.__refused = [];
        document.addEventListener('securitypolicyviolation', e => window.__refused.push((e.effectiveDirective || e.violatedDirective) + ' ' + (e.blockedURI || '')));
        return true;
      });
      const go = hash => s.run(h => { location.hash = h; return true; }, hash);
      await go('#/');
      await shows(s, '내 그룹');
      await go('#/g/' + g.id);
      await shows(s, '오늘의 후보');
      // A draw that lands on the stage, then its confirmation with confetti.
      const spin = await api(owner.user.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' });
      assert.ok(spin.ok, JSON.stringify(spin));
      await until(s, () => !!document.querySelector('#draw-result') && document.querySelector('#draw-result').dataset.spinId !== '', null, 'the draw lands');
      const st = await api(owner.user.page, '/api/g/' + g.id + '/state?kind=meal');
      assert.ok((await api(owner.user.page, '/api/g/' + g.id + '/vote', { spin_id: st.spin.id, vote: 1 })).ok);
      assert.ok((await api(owner.user.page, '/api/g/' + g.id + '/confirm', { spin_id: st.spin.id })).ok);
      await shows(s, '확정했습니다', 'the confirmation');
      await s.run(() => { document.querySelector('input[name="view"][value="roulette"]').click(); return true; });
      await has(s, '.stage svg.wheel');
      for (const [hash, text] of [['/list', '한 곳 추가'], ['/history', '다녀온 기록'], ['/stats', '확정률'], ['/info', '동료 초대하기']]) {
        await go('#/g/' + g.id + hash);
        await shows(s, text);
      }
      await has(s, '.qr svg');
      await go('#/manual');
      await has(s, '#manual h1');
      await go('#/admin');
      await shows(s, '사용 통계');
      await has(s, 'main .chart');
      await shows(s, '지금 백업 내려받기', 'the backups section');
      // Chromium (on its console) and Firefox (as page errors) also report every refusal and script error.
      if (s.user) assert.deepEqual(s.user.errors, []);
      if (s.errors) assert.deepEqual(s.errors, []);
      // The probe: an inline style attribute and an inline script, both refused and both seen.
      await s.run(() => {
        document.body.setAttribute('style', 'outline: 0');
        const sc = document.createElement('script');
        sc.textContent = 'window.__inlineRan = true';
        document.body.appendChild(sc);
        return true;
      });
      await until(s, () => window.__refused.length >= 2, null, 'the probe\'s two refusals');
      const refused = await s.run(() => window.__refused);
      assert.equal(await s.run(() => window.__inlineRan === true), false, 'the inline script did not run');
      assert.equal(refused.length, 2, 'only the probe was refused: ' + refused.join(' | '));
      assert.match(refused[0], /^style-src/);
      assert.match(refused[1], /^script-src/);
    } finally {
      await s.close().catch(() => {});
    }
  });
}
