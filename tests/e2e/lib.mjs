// Shared helpers of the browser tests: the server addresses from run.sh, browsers
// with a chosen viewport, waiting for conditions, and screenshots.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';

export const URL = process.env.LW_URL;
export const LAN_URL = process.env.LW_LAN_URL;
export const ARTIFACTS = process.env.LW_ARTIFACTS || path.resolve('artifacts');
export const SHOTS = process.env.LW_SHOTS || '';
if (!URL || !LAN_URL) throw new Error('LW_URL and LW_LAN_URL are unset: start the tests through run.sh');

export const PHONE = { width: 360, height: 780 };
export const DESKTOP = { width: 1280, height: 800 };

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
  const page = await context.newPage();
  const user = { name: opts.name || 'user' + (users.length + 1), base, context, page, errors: [], alerts: [] };
  users.push(user);
  page.on('pageerror', e => user.errors.push('page error: ' + e.message));
  // Error replies (4xx, 5xx) are part of the tests; Chromium logs each of them.
  page.on('console', m => { if (m.type() === 'error' && !/status of [45]\d\d/.test(m.text())) user.errors.push('console: ' + m.text()); });
  page.on('dialog', d => { user.alerts.push(d.message()); d.dismiss().catch(() => {}); });
  user.open = async (p = '/') => { await page.goto(base + p); await page.waitForSelector('main :is(h1, h2)'); };
  return user;
}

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
export function step(fn) {
  return async t => {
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
