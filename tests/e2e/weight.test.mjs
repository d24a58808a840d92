// The first screen's weight: every file the page fetches for the home screen and
// for a group's draw tab, counted as it crosses the network (the gzip twins), stays
// under 50 KB. Once a group is shown, the other tabs' modules follow in the background
// (so they open at once, and offline): they are counted apart. The figures and the
// headroom are printed for the record of each run.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { URL, PHONE, newUser, closeBrowser, makeGroup, joinGroup, button, eventually } from './lib.mjs';

const BOUND = 50 * 1024;
// Loaded when asked for: never fetched for the first screen.
const LATER = /\/app\/((admin|backup|manual|manual-text|charts|setup|settings-form|group-stats)\.js|(manual|charts|group-stats)\.css)$/;
// Fetched in the background once a group is shown, with the stylesheets of those tabs.
const BACKGROUND = /\/app\/((group-(list|list-add|list-import|list-share|list-parts|history|info|members|attend)|import-text|qr|rules-form|closed-days|lunch-(ring|time))\.js|(tables|group-(list|history|info|attend)|lunch-ring)\.css)$/;
const BACKGROUND_FILES = 21;
let figure = '';

after(async () => {
  if (figure) console.log('e2e weight: ' + figure);
  await closeBrowser();
});

/* The files a fresh page at this address fetches (a new document, not a move within
   the page), with the bytes each carried; then waits for more, when asked to. */
async function fetched(u, address, ready, more = () => true) {
  const seen = new Map();
  const note = r => {
    const url = new globalThis.URL(r.url());
    if (url.origin !== new globalThis.URL(URL).origin || url.pathname.startsWith('/api/')) return;
    const h = r.headers();
    seen.set(url.pathname, { bytes: Number(h['content-length']), encoding: h['content-encoding'] || '', status: r.status() });
  };
  u.page.on('response', note);
  try {
    await u.page.goto('about:blank');
    await u.page.goto(URL + address);
    await ready();
    await eventually(() => more(seen), 'the files fetched in the background');
    // The icons the browser asks for on its own come after the page is shown.
    await u.page.waitForLoadState('networkidle');
  } finally {
    u.page.off('response', note);
  }
  return seen;
}

test('home and a group\'s draw tab fetch under 50 KB, compressed, and nothing that loads on first use', async () => {
  const owner = await newUser(URL, { viewport: PHONE, name: 'owner' });
  await owner.open('/');
  const g = await makeGroup(owner, '가벼운 점심', [['김밥천국', 'meal', '분식'], ['본죽']], '민수');
  // A browser that has not seen the page yet: nothing of it is in its cache.
  const u = await newUser(URL, { viewport: PHONE, name: 'A' });
  const home = await fetched(u, '/', () => u.page.waitForSelector('main h1'));
  await joinGroup(u, g.code, '지은');
  const draw = await fetched(u, '/#/g/' + g.id, () => button(u.page, '뽑기').waitFor(),
    seen => [...seen.keys()].filter(p => BACKGROUND.test(p)).length === BACKGROUND_FILES);
  const files = new Map([...home, ...draw]);
  for (const [p, f] of files) {
    assert.equal(f.status, 200, p);
    assert.ok(Number.isFinite(f.bytes) && f.bytes > 0, p + ' says its length');
    if (!/\.png$/.test(p)) assert.equal(f.encoding, 'gzip', p + ' comes from its gzip twin');
    assert.doesNotMatch(p, LATER, p + ' loads on first use only');
  }
  assert.ok(files.has('/') && files.has('/app/main.js') && files.has('/app/style.css') && files.has('/app/group-draw.js'), [...files.keys()].join(' '));
  const first = [...files].filter(([p]) => !BACKGROUND.test(p)), later = [...files].filter(([p]) => BACKGROUND.test(p));
  const sum = list => list.reduce((s, [, f]) => s + f.bytes, 0);
  const total = sum(first);
  figure = first.length + ' files, ' + total + ' bytes compressed (bound ' + BOUND + ', headroom ' + (BOUND - total) + '); then ' +
    later.length + ' in the background, ' + sum(later) + ' bytes';
  assert.ok(total < BOUND, figure);
  assert.equal(later.length, BACKGROUND_FILES, 'the other tabs came in the background: ' + later.map(([p]) => p).join(' '));
  assert.deepEqual(u.errors, []);
  await u.context.close();
  await owner.context.close();
});
