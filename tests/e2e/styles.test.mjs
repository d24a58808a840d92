// The screens and parts that load later bring stylesheets of their own and are drawn only
// once those apply. A fresh page at each address notes the style of a telling element at
// the moment it enters the document (a mutation observer runs before the next paint), so
// an element put in place before its sheet had come shows the browser's default here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, DESKTOP, newUser, closeBrowser, eventually, makeGroup, api } from './lib.mjs';

let u, g;

// [address after the group's id, or an absolute one; element; style property; its value from the later sheet]
const PROBES = [
  ['', '.attend', 'borderTopStyle', 'solid'],
  ['', '.lunch-clock', 'borderTopLeftRadius', '10px'],
  ['/list', '.cat-head', 'fontSize', '13.6px'],
  ['/history', '.day-head', 'fontSize', '14.72px'],
  ['/stats', '.tiles', 'display', 'grid'],
  ['/stats', '.fair-table', 'tableLayout', 'fixed'],
  ['/info', '.qr', 'width', '188px'],
  ['/info', '.member-list > li', 'flexWrap', 'wrap'],
  ['#/manual', '.manual', 'maxWidth', '720px'],
  ['#/admin', '.tiles', 'display', 'grid'],
  ['#/admin', '.table-wrap', 'overflowX', 'auto'],
];

before(async () => {
  u = await newUser(URL, { viewport: DESKTOP, name: 'A' });
  await u.open('/');
  g = await makeGroup(u, '모양 점심', [['김밥천국', 'meal', '분식'], ['교동짬뽕', 'meal', '중식']], '민수');
  // A confirmed day, so that the history has a day heading and the statistics a fairness table.
  assert.ok((await api(u.page, '/api/g/' + g.id + '/spin', { kind: 'meal', category: '' })).ok);
  const st = await api(u.page, '/api/g/' + g.id + '/state?kind=meal');
  assert.ok((await api(u.page, '/api/g/' + g.id + '/vote', { spin_id: st.spin.id, vote: 1 })).ok);
  assert.ok((await api(u.page, '/api/g/' + g.id + '/confirm', { spin_id: st.spin.id })).ok);
  // On every document this browser opens: each probe's style when its element first comes in.
  await u.context.addInitScript(probes => {
    window.__first = {};
    new MutationObserver(records => {
      for (const r of records) for (const n of r.addedNodes) {
        if (n.nodeType !== 1) continue;
        for (const [sel, prop] of probes) {
          if (Object.hasOwn(window.__first, sel)) continue;
          const hit = n.matches(sel) ? n : n.querySelector(sel);
          if (hit) window.__first[sel] = getComputedStyle(hit)[prop];
        }
      }
    }).observe(document, { childList: true, subtree: true });
  }, PROBES.map(([, sel, prop]) => [sel, prop]));
  // The later sheets come slowly, after their modules, as on a busy network: a screen drawn
  // without waiting for its sheet is then surely seen unstyled.
  await u.context.route(/\/app\/[\w-]+\.css$/, async route => {
    if (!route.request().url().endsWith('/app/style.css')) await new Promise(r => setTimeout(r, 400));
    await route.continue();
  });
});
after(closeBrowser);

test('each later screen is drawn with its stylesheet already applied', async () => {
  const addresses = [...new Set(PROBES.map(p => p[0]))];
  const wrong = [];
  for (const address of addresses) {
    // A new document each time: nothing loaded before is in the page yet.
    await u.page.goto('about:blank');
    await u.page.goto(URL + (address.startsWith('#') ? '/' + address : '/#/g/' + g.id + address));
    for (const [, sel, prop, want] of PROBES.filter(p => p[0] === address)) {
      const got = await eventually(() => u.page.evaluate(s => window.__first[s], sel), (address || 'the draw tab') + ': ' + sel + ' shown', 20000);
      if (got !== want) wrong.push((address || 'draw') + ' ' + sel + ' ' + prop + ': ' + got + ', not ' + want);
    }
  }
  assert.deepEqual(wrong, []);
  // Each sheet was added once, however many screens asked for it.
  const links = await u.page.evaluate(() => [...document.querySelectorAll('link[rel="stylesheet"]')].map(l => new URL(l.href).pathname));
  assert.equal(new Set(links).size, links.length, links.join(' '));
  assert.deepEqual(u.errors, []);
});
