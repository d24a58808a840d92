// One landing that everybody sees: screens of several sizes in every engine that
// launches here watch one draw, and each records, frame by frame, how far the reel
// (or the wheel's rim) moved. The moment a screen's motion last reached half a pixel
// per frame is when people see it stop; those moments, taken as
// performance.timeOrigin + performance.now() so that they compare across browsers,
// must lie within 150 ms of each other, and the name and buttons must appear then,
// not after a crawl. The draw is limited to a category, so every screen must also
// spin over that category's places and count them, and every screen celebrates the
// confirmation. The figures are printed for the record of each run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, LAN_URL, DESKTOP, SMALL_PHONE, closeBrowser, makeGroup, api, eventually, step } from './lib.mjs';
import { available, openScreen, closeAll } from './engines.mjs';

const SPREAD_MS = 150;       // between the screens' visible stops
const RESULT_GAP_MS = 150;   // between a screen's stop and its result
const MOVING_PX = 0.5;       // per frame: less than this is seen as standing still

const PHONE_390 = { width: 390, height: 844 };
const SCREENS = {
  chromium: [SMALL_PHONE, PHONE_390],       // the drawer's desktop is a Chromium screen too
  firefox: [SMALL_PHONE, DESKTOP],
  webkit: [SMALL_PHONE, DESKTOP],           // MiniBrowser's window may not get as narrow as asked
};
const CAT = '분식';
const CAT_PLACES = ['김밥천국', '떡볶이', '라볶이', '순대국'];

const { engines, missing } = available();
let drawer, screens = [], g;
const figures = [];

before(async () => {
  drawer = await openScreen('chromium', URL, DESKTOP, 'chromium 1280×800 (drawer)');
  await drawer.goto(URL + '/');
  g = await makeGroup(drawer.user, '한눈에 점심', [
    ...CAT_PLACES.map(n => [n, 'meal', CAT]), ['스시로', 'meal', '일식'], ['칼국수'], ['본죽'], ['짜장면', 'meal', '중식'],
  ], '민수');
  screens = [drawer];
  for (const e of engines) for (const size of SCREENS[e]) {
    const s = await openScreen(e, LAN_URL, size);
    await s.goto(LAN_URL + '/');
    const r = await s.run(code => fetch('/api/join', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ code, nick: '동료' }) }).then(x => x.json()), g.code);
    assert.ok(r.ok, s.name + ' joins: ' + JSON.stringify(r));
    screens.push(s);
  }
});
after(async () => {
  console.log('e2e landing: engines ' + ['chromium', ...engines.filter(e => e !== 'chromium')].join(', ') +
    (missing.length ? '; not run: ' + missing.join(', ') : '') + (figures.length ? '; ' + figures.join('; ') : ''));
  await closeAll();
  await closeBrowser();
});

/* In the page: from now on, every frame records the time, how far the draw's motion
   moved since the frame before (in CSS pixels as seen: the slot's strip modulo one
   row, since the strip is rebuilt at rest one whole row-cycle back; the wheel's rim),
   which spin the result shows, and the names the reel carries while it spins. */
function watchMotion() {
  const w = window.__landing = { frames: [], reel: new Set(), last: null };
  const probe = () => {
    const strip = document.querySelector('.slot-strip');
    if (strip) {
      const t = getComputedStyle(strip).transform;
      const row = strip.firstElementChild ? strip.firstElementChild.getBoundingClientRect().height : 0;
      return { slot: true, v: t && t !== 'none' ? new DOMMatrixReadOnly(t).m42 : 0, unit: row };
    }
    const rot = document.querySelector('.wheel .rot');
    if (!rot) return null;
    const t = getComputedStyle(rot).transform;
    const m = t && t !== 'none' ? new DOMMatrixReadOnly(t) : new DOMMatrixReadOnly();
    const svg = rot.ownerSVGElement.getBoundingClientRect();
    return { slot: false, v: Math.atan2(m.b, m.a) * 180 / Math.PI, unit: svg.width / 320 * 140 };
  };
  const frame = () => {
    if (window.__landing !== w) return;
    const p = probe();
    let moved = 0;
    if (p && w.last && p.slot === w.last.slot) {
      if (p.slot) { const d = Math.abs(p.v - w.last.v) % p.unit; moved = Math.min(d, p.unit - d); }
      else { let d = Math.abs(p.v - w.last.v) % 360; d = Math.min(d, 360 - d); moved = d * Math.PI / 180 * p.unit; }
    }
    w.last = p;
    const stage = document.querySelector('.stage');
    if (stage && stage.dataset.spinning === 'true') document.querySelectorAll('.slot-strip .slot-row, .wheel .seg title').forEach(r => w.reel.add(r.textContent.trim()));
    const res = document.querySelector('#draw-result');
    w.frames.push([performance.timeOrigin + performance.now(), moved, res ? res.dataset.spinId || '' : '']);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}
function readMotion() {
  const w = window.__landing;
  window.__landing = null;
  const fair = document.querySelector('#draw-result .fair');
  return { frames: w.frames, reel: [...w.reel], pool: fair ? fair.dataset.pool : null, fair: fair ? fair.textContent : '',
    stage: document.querySelector('.stage') && document.querySelector('.stage').dataset.landedSpin };
}
const stageReady = () => new Promise(res => {
  const t0 = Date.now();
  (function look() {
    if (document.querySelector('.stage .slot-strip, .stage .wheel') && document.querySelector('#draw-result')) res(true);
    else if (Date.now() - t0 > 15000) res(false);
    else setTimeout(look, 50);
  })();
});

async function openAll() {
  for (const s of screens) {
    await s.goto((s === drawer ? URL : LAN_URL) + '/#/g/' + g.id);
    assert.ok(await s.run(stageReady), s.name + ': the draw screen opens');
  }
}

/* One draw watched by every screen: returns per screen its stop, its result and the pool it showed. */
async function watchOneDraw(press) {
  const before = (await api(drawer.user.page, '/api/g/' + g.id + '/state?kind=meal')).spin;
  for (const s of screens) await s.run(watchMotion);
  await press();
  const spin = await eventually(async () => {
    const st = await api(drawer.user.page, '/api/g/' + g.id + '/state?kind=meal&category=' + encodeURIComponent(CAT));
    return st.spin && (!before || st.spin.id !== before.id) ? st.spin : false;
  }, 'the new draw');
  const landed = () => Promise.all(screens.map(s => s.run(() => document.querySelector('.stage') && document.querySelector('.stage').dataset.landedSpin)));
  const t0 = Date.now();
  let at = await landed();
  while (at.some(x => x !== String(spin.id))) {
    if (Date.now() - t0 > 20000) assert.fail('spin ' + spin.id + ' did not land on ' + screens.filter((s, i) => at[i] !== String(spin.id)).map((s, i) => s.name).join(', ') + ' (' + at.join(', ') + ')');
    await new Promise(r => setTimeout(r, 400));
    at = await landed();
  }
  await new Promise(r => setTimeout(r, 400));   // a few still frames after the landing
  const out = [];
  for (const s of screens) {
    const m = await s.run(readMotion);
    let stop = null, shown = null;
    m.frames.forEach(([t, moved, id], i) => {
      if (moved >= MOVING_PX) stop = t;
      if (shown === null && id === String(spin.id)) shown = t;
    });
    // How long this screen's frames took around its stop: a screen drawn slowly (by
    // software, on a busy machine) can show the stop only at its next frame.
    let frameMs = 0;
    for (let i = 1; i < m.frames.length; i++)
      if (Math.abs(m.frames[i][0] - stop) < 400) frameMs = Math.max(frameMs, m.frames[i][0] - m.frames[i - 1][0]);
    out.push({ s, stop, shown, frameMs, moving: m.frames.filter(f => f[1] >= MOVING_PX).length, reel: m.reel, pool: m.pool, fair: m.fair });
  }
  return { spin, out };
}

function judge(label, { spin, out }) {
  const stops = out.map(o => o.stop);
  for (const o of out) {
    assert.ok(o.moving > 10, o.s.name + ': the draw moved on the screen (' + o.moving + ' moving frames)');
    assert.ok(o.stop !== null && o.shown !== null, o.s.name + ': a stop and a result were seen');
  }
  const spread = Math.max(...stops) - Math.min(...stops);
  const gaps = out.map(o => Math.round(o.shown - o.stop));
  // A screen slower than 30 frames a second cannot show its stop any closer than one
  // of its frames: only that much beyond two frames of 60 is allowed on top.
  const slack = Math.max(0, ...out.map(o => o.frameMs - 34));
  figures.push(label + ': stops ' + Math.round(spread) + ' ms apart' + (slack ? ' (slowest frame ' + Math.round(slack + 34) + ' ms)' : '') +
    '; each stop after the first and its result after the stop: ' +
    out.map((o, i) => o.s.name + ' +' + Math.round(o.stop - Math.min(...stops)) + '/' + gaps[i] + ' ms').join(', '));
  assert.ok(spread < SPREAD_MS + slack, label + ': the screens stop ' + Math.round(spread) + ' ms apart (' +
    out.map(o => o.s.name + ' ' + Math.round(o.stop - Math.min(...stops)) + ' ms, frames of ' + Math.round(o.frameMs) + ' ms').join(', ') + ')');
  for (let i = 0; i < out.length; i++)
    assert.ok(Math.abs(gaps[i]) < RESULT_GAP_MS + Math.max(0, out[i].frameMs - 34), label + ': ' + out[i].s.name + ' shows the result ' + gaps[i] + ' ms after its reel stops');
  // Every screen spun over the draw's category and counts its places.
  for (const o of out) {
    assert.equal(o.pool, String(CAT_PLACES.length), o.s.name + ' counts the category\'s places: ' + o.fair);
    assert.ok(o.fair.includes('‘' + CAT + '’'), o.s.name + ' names the category: ' + o.fair);
    const strangers = o.reel.filter(n => n && !CAT_PLACES.includes(n));
    assert.deepEqual(strangers, [], o.s.name + ' spun over places outside the draw\'s pool');
  }
  assert.ok(CAT_PLACES.includes(spin.name));
}

test('a category draw: every screen spins over its places, and all stop together with the result', step(async () => {
  await openAll();
  // The drawer limits the draw to one category; the others show all categories.
  await drawer.user.page.locator('#cat-filter').selectOption(CAT);
  await drawer.user.page.getByRole('button', { name: '뽑기', exact: true }).waitFor();
  judge('slot', await watchOneDraw(() => drawer.user.page.getByRole('button', { name: '뽑기', exact: true }).click()));
}));

test('the roulette wheel stops together too', step(async () => {
  for (const s of screens) {
    const r = await s.run(() => fetch('/api/view', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"view": "roulette"}' }).then(x => x.json()));
    assert.ok(r.ok);
  }
  await openAll();
  // Reloaded through the browser, which waits for the new page: a reload
  // started inside the page ends the very script that started it.
  for (const s of screens) await s.reload();
  for (const s of screens) assert.ok(await s.run(stageReady), s.name + ' shows the wheel');
  await drawer.user.page.getByRole('button', { name: '다시 뽑기', exact: true }).waitFor();
  judge('roulette', await watchOneDraw(() => drawer.user.page.getByRole('button', { name: '다시 뽑기', exact: true }).click()));
}));

test('a confirmation is celebrated on every screen', step(async () => {
  for (const s of screens) await s.run(() => {
    window.__party = false;
    new MutationObserver((recs, obs) => { if (document.querySelector('.confetti')) { window.__party = true; obs.disconnect(); } })
      .observe(document.body, { childList: true });
  });
  const st = await api(drawer.user.page, '/api/g/' + g.id + '/state?kind=meal&category=' + encodeURIComponent(CAT));
  assert.ok((await api(drawer.user.page, '/api/g/' + g.id + '/vote', { spin_id: st.spin.id, vote: 1 })).ok);
  await drawer.user.page.getByRole('button', { name: /확정하기$/ }).click();
  for (const s of screens) await eventually(() => s.run(() => window.__party), s.name + ' to celebrate', 8000);
  for (const s of screens) if (s.errors) assert.deepEqual(s.errors, [], s.name);
}));
