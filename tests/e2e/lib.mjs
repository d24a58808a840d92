// Shared helpers of the browser tests: the server addresses from run.sh, browsers
// with a chosen viewport, waiting for conditions, and screenshots.
import { chromium } from 'playwright-core';
import { afterEach } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

export const URL = process.env.LW_URL;
export const LAN_URL = process.env.LW_LAN_URL;
export const ARTIFACTS = process.env.LW_ARTIFACTS || path.resolve('artifacts');
export const SHOTS = process.env.LW_SHOTS || '';
if (!URL || !LAN_URL) throw new Error('LW_URL and LW_LAN_URL are unset: start the tests through run.sh');

export const PHONE = { width: 360, height: 780 };
export const SMALL_PHONE = { width: 360, height: 640 };
export const DESKTOP = { width: 1280, height: 800 };
// The administrator PIN the setup sets (the whole flow and the other files share one server).
export const PIN = '4321';

let browser = null;
const users = [];
export async function launch() {
  if (!browser) browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
  return browser;
}
export async function closeBrowser() { if (browser) await browser.close(); browser = null; }

/* A user is one browser context (its own cookies) with one page. Page errors,
   console errors and any alert() are collected so that tests can assert none happened. */
export async function newUser(base, opts = {}) {
  const b = await launch();
  const context = await b.newContext({
    viewport: opts.viewport || PHONE,
    reducedMotion: opts.reducedMotion || 'no-preference',
    colorScheme: opts.colorScheme || 'light',
    locale: 'ko-KR',
    acceptDownloads: true,
  });
  // A server run through another program (the Windows one under wine) serves
  // the page and its modules one thread and one request at a time far more
  // slowly; on a loaded machine its first load of a page was seen past
  // Playwright's 30 s. It gets a generous bound; the native server keeps 30 s.
  if (process.env.LW_SERVER_CMD) context.setDefaultNavigationTimeout(120000);
  const page = await context.newPage();
  const user = { name: opts.name || 'user' + (users.length + 1), base, context, page, errors: [], alerts: [] };
  users.push(user);
  page.on('pageerror', e => user.errors.push('page error: ' + e.message));
  // Error replies (4xx, 5xx) are part of the tests; Chromium logs each of them.
  page.on('console', m => { if (m.type() === 'error' && !/status of [45]\d\d/.test(m.text())) user.errors.push('console: ' + m.text()); });
  page.on('dialog', d => { user.alerts.push(d.message()); d.dismiss().catch(() => {}); });
  watchRequests(user);
  user.open = async (p = '/') => { await page.goto(base + p); await page.waitForSelector('main :is(h1, h2)'); };
  return user;
}

/* Every request of every page still waiting for its reply, and the recent
   failures, so that a test that timed out says which request hung (the
   server never answered) or failed (refused, reset) instead of only which
   wait ran out. */
const inflight = new Map();
const failures = [];
function watchRequests(user) {
  const { page } = user;
  page.on('request', r => inflight.set(r, { since: Date.now(), user: user.name, what: r.method() + ' ' + r.url() }));
  page.on('requestfinished', r => inflight.delete(r));
  page.on('requestfailed', r => {
    const seen = inflight.get(r);
    inflight.delete(r);
    failures.push({ at: Date.now(), user: user.name, what: r.method() + ' ' + r.url(), why: r.failure()?.errorText || '?',
                    took: seen ? Date.now() - seen.since : null });
    if (failures.length > 20) failures.shift();
  });
}
export function unansweredRequests(olderThan = 10000) {
  const now = Date.now();
  return [...inflight.values()].filter(x => now - x.since >= olderThan)
    .map(x => `${x.user}: ${x.what} waiting for ${Math.round((now - x.since) / 1000)} s`);
}
afterEach(() => {
  const stuck = unansweredRequests();
  if (!stuck.length) return;
  // node's report puts each line of the output behind its own '# '.
  console.log('e2e: requests without a reply after this test:\n  ' + stuck.join('\n  '));
  const recent = failures.filter(f => Date.now() - f.at < 180000);
  if (recent.length)
    console.log('e2e: recent failed requests:\n  ' +
      recent.map(f => `${f.user}: ${f.what}: ${f.why}${f.took == null ? '' : ' after ' + f.took + ' ms'}`).join('\n  '));
});

export const sleep = ms => new Promise(r => setTimeout(r, ms));

/* Polls fn until it returns something other than false/undefined, or throws after the timeout. */
export async function eventually(fn, message, timeout = 15000) {
  const end = Date.now() + timeout;
  let last = null;
  for (;;) {
    try {
      const v = await fn();
      if (v !== false && v !== undefined) return v;
    } catch (e) { last = e; }
    if (Date.now() > end) throw new Error('timed out: ' + message + (last ? ' (' + last.message + ')' : ''));
    await sleep(120);
  }
}

export async function textOf(page, selector) {
  const all = await page.locator(selector).allTextContents();
  if (all.length) return all[0].trim();
  const t = await page.locator(selector).first().textContent({ timeout: 5000 });
  return (t || '').trim();
}

/* Waits until the element's text contains the wanted text, and returns the text. */
export function waitText(page, selector, wanted, timeout) {
  return eventually(async () => {
    // allTextContents does not wait for elements, so a re-render in between is harmless.
    const found = (await page.locator(selector).allTextContents()).map(t => t.trim()).find(t => t.includes(wanted));
    return found === undefined ? false : found;
  }, `"${wanted}" in ${selector}`, timeout);
}

/* Saves a screenshot to artifacts/; with doc set, also to docs/ when run.sh --shots asked for it. */
export async function shot(page, name, { full = true, doc = false } = {}) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  // A clean picture: no focus ring, no passing toasts, from the top of the page.
  await page.evaluate(() => {
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    document.querySelectorAll('.toast').forEach(t => t.remove());
    window.scrollTo(0, 0);
  });
  await sleep(150);
  // Every main screen fits its width: nothing may push the page sideways on a phone.
  const { scroll, width } = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, width: window.innerWidth }));
  if (scroll > width) throw new Error(name + ': the page is ' + scroll + ' px wide on a ' + width + ' px screen');
  const file = path.join(ARTIFACTS, name + '.png');
  await page.screenshot({ path: file, fullPage: full });
  if (SHOTS && doc) {
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.copyFileSync(file, path.join(SHOTS, name + '.png'));
  }
  return file;
}

/* Wraps a test body of a flow whose steps build on each other: when one fails,
   every open page is saved to artifacts/ for a look and the later steps are skipped. */
let failedStep = null;
/* A step that builds on the ones before: skipped once one of them has failed,
   or, with mustRun, failed, for a step that would otherwise pass unseen. */
export function step(fn, { mustRun = false } = {}) {
  return async t => {
    if (failedStep && mustRun) throw new Error('not run: its set-up, "' + failedStep + '", failed');
    if (failedStep) { t.skip('skipped: "' + failedStep + '" failed'); return; }
    try { await fn(t); }
    catch (e) {
      failedStep = t && t.name;
      for (const u of users) if (u.errors.length) console.error(u.name + ' saw: ' + u.errors.join(' | '));
      fs.mkdirSync(ARTIFACTS, { recursive: true });
      const tag = String(t && t.name || 'step').replace(/[^\w가-힣]+/g, '-').slice(0, 40);
      for (const u of users) {
        if (u.page.isClosed()) continue;
        await u.page.screenshot({ path: path.join(ARTIFACTS, 'FAILED-' + tag + '-' + u.name + '.png'), fullPage: true }).catch(() => {});
      }
      throw e;
    }
  };
}

export const button = (page, name) => page.getByRole('button', { name, exact: true });
export const link = (page, name) => page.getByRole('link', { name, exact: true });

/* Calls the JSON API from inside the page, with the page's cookies. */
export function api(page, p, body) {
  return page.evaluate(async ([p, body]) => {
    const r = await fetch(p, body === undefined ? {} : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    return r.json();
  }, [p, body]);
}

/* The flow runs the first-run setup through the page; a file run on its own
   does it here, at the installing PC, with the same PIN. */
export async function ensureSetup(localPage) {
  const me = await api(localPage, '/api/me');
  if (me.setup_done) return;
  const r = await api(localPage, '/api/setup', { title: '우리 점심', pin: PIN, admin_ips: '', public_url: '', open_create: true });
  if (!r.ok) throw new Error('setup failed: ' + JSON.stringify(r));
  await localPage.reload();   // the page still shows the setup form
}

/* A new group made by the user (the installing PC may always make one), with
   the given places; returns { id, code }. */
export async function makeGroup(user, name, places = [], nick = '') {
  await ensureSetup(user.page);
  const g = await api(user.page, '/api/group', { name, nick });
  if (!g.ok) throw new Error('group: ' + JSON.stringify(g));
  for (const [pname, kind = 'meal', category = '', memo = ''] of places) {
    const r = await api(user.page, '/api/g/' + g.group_id + '/add', { name: pname, kind, category, memo });
    if (!r.ok) throw new Error('add ' + pname + ': ' + JSON.stringify(r));
  }
  return { id: g.group_id, code: g.code };
}

export async function joinGroup(user, code, nick) {
  const r = await api(user.page, '/api/join', { code, nick });
  if (!r.ok) throw new Error('join: ' + JSON.stringify(r));
  return r.group_id;
}

/* Runs axe-core (from node_modules, never fetched) in the page and returns the
   violations as short lines. Besides the default rules it checks that a
   control's accessible name contains its visible text. */
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
export async function axeViolations(page) {
  // Evaluated, not added as a script element: the page's content policy refuses inline scripts.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(fs.readFileSync(axePath, 'utf8'));
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, {
      resultTypes: ['violations'],
      rules: { 'label-content-name-mismatch': { enabled: true } },
    });
    return r.violations.map(v => ({ id: v.id, help: v.help, nodes: v.nodes.slice(0, 5).map(n => n.target.join(' ') + ' ' + (n.failureSummary || '').replace(/\s+/g, ' ').slice(0, 200)) }));
  });
  return found.map(v => v.id + ' (' + v.help + '): ' + v.nodes.join(' | '));
}

/* axe-core in each of the four ways the page is seen: phone and desktop, light
   and dark. Returns "screen [mode]: violation" lines; the page is left as it came. */
export const MODES = [
  { name: 'phone light', viewport: PHONE, colorScheme: 'light' },
  { name: 'phone dark', viewport: PHONE, colorScheme: 'dark' },
  { name: 'desktop light', viewport: DESKTOP, colorScheme: 'light' },
  { name: 'desktop dark', viewport: DESKTOP, colorScheme: 'dark' },
];
export async function axeEveryMode(page, screen, { colorScheme = 'light' } = {}) {
  const viewport = page.viewportSize();
  const out = [];
  try {
    for (const m of MODES) {
      await page.setViewportSize(m.viewport);
      await page.emulateMedia({ colorScheme: m.colorScheme });
      // Colours and layout settle (transitions are short), and no draw is moving.
      await sleep(300);
      await page.waitForFunction(() => !document.querySelector('.stage[data-spinning="true"]'), null, { timeout: 15000 });
      for (const v of await axeViolations(page)) out.push(screen + ' [' + m.name + ']: ' + v);
    }
  } finally {
    await page.setViewportSize(viewport);
    await page.emulateMedia({ colorScheme });
  }
  return out;
}
