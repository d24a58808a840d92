// Screens in every browser engine this machine can launch from its own packages:
// Chromium through Playwright (as in lib.mjs), Firefox ESR through WebDriver BiDi
// (puppeteer-core), and WebKit through WebKitWebDriver, which drives MiniBrowser on
// an X display of its own (Xvfb). A screen offers what the cross-engine tests need:
// goto(url), run(fn, arg) (fn runs in the page and may return a promise) and close().
// LW_E2E_ENGINES=chromium,firefox,webkit chooses the engines (default: all three).
// An engine whose program is not installed is left out and said so; one that is
// installed but fails to start fails the test.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { newUser, sleep } from './lib.mjs';

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const XVFB = '/usr/bin/Xvfb';
// At most this many screens of each (each is a browser; for WebKit also a driver and a display).
const FIREFOX_MAX = 3;
const WEBKIT_MAX = 3;

export const WANTED = (process.env.LW_E2E_ENGINES || 'chromium,firefox,webkit').split(',').map(s => s.trim()).filter(Boolean);

/* Which of the wanted engines can be launched here; the others with the reason. */
export function available() {
  const out = { engines: [], missing: [] };
  for (const e of WANTED) {
    const need = { chromium: [process.env.CHROMIUM || '/usr/bin/chromium'], firefox: [FIREFOX], webkit: [WEBKIT_DRIVER, MINIBROWSER, XVFB] }[e];
    if (!need) throw new Error('LW_E2E_ENGINES: unknown engine ' + e);
    const gone = need.filter(p => !fs.existsSync(p));
    if (gone.length) out.missing.push(e + ' (' + gone.join(', ') + ' not installed)');
    else out.engines.push(e);
  }
  return out;
}

const children = [];
const closers = [];
function child(cmd, args, opts) {
  const p = spawn(cmd, args, opts);
  children.push(p);
  return p;
}
export async function closeAll() {
  for (const c of closers.splice(0)) await c().catch(() => {});
  for (const p of children.splice(0)) { try { p.kill('SIGTERM'); } catch (e) { /* gone */ } }
}

/* A free port of LW_TEST_PORTS (as run.sh takes its own), tried a bounded number of times. */
async function freePort() {
  const m = /^(\d+)-(\d+)$/.exec(process.env.LW_TEST_PORTS || '20000-49999');
  const lo = Number(m[1]), hi = Number(m[2]);
  for (let i = 0; i < 30; i++) {
    const port = lo + Math.floor(Math.random() * (hi - lo + 1));
    const ok = await new Promise(res => {
      const s = net.createServer().once('error', () => res(false)).listen(port, '127.0.0.1', () => s.close(() => res(true)));
    });
    if (ok) return port;
  }
  throw new Error('no free port in LW_TEST_PORTS');
}

/* ---------- Chromium: a Playwright context, as the other tests use ---------- */
async function chromiumScreen(base, size, name) {
  const u = await newUser(base, { viewport: size, name });
  return { engine: 'chromium', name, size, user: u,
    goto: url => u.page.goto(url),
    reload: () => u.page.reload(),
    run: (fn, arg) => u.page.evaluate(fn, arg),
    close: () => u.context.close() };
}

/* ---------- Firefox: one browser per screen ----------
   Pages of one Firefox are tabs, and only the front tab renders frames: two screens
   side by side need two browsers (each with a profile, and so cookies, of its own). */
let firefoxCount = 0;
async function firefoxScreen(base, size, name) {
  if (++firefoxCount > FIREFOX_MAX) throw new Error('at most ' + FIREFOX_MAX + ' Firefox screens');
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true,
    extraPrefsFirefox: { 'intl.accept_languages': 'ko-KR, ko' } });
  closers.push(() => browser.close());
  const [page] = await browser.pages();
  await page.setViewport(size);
  const errors = [];
  page.on('pageerror', e => errors.push('page error: ' + e.message));
  return { engine: 'firefox', name, size, errors,
    goto: url => page.goto(url, { waitUntil: 'load' }),
    reload: () => page.reload({ waitUntil: 'load' }),
    run: (fn, arg) => page.evaluate(fn, arg),
    close: () => browser.close() };
}

/* ---------- WebKit: WebKitWebDriver with MiniBrowser on a display of its own ---------- */
let webkitCount = 0;
async function xDisplay() {
  const x = child(XVFB, ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const num = await new Promise((res, rej) => {
    let got = '';
    const t = setTimeout(() => rej(new Error('Xvfb did not start')), 10000);
    x.stdio[3].on('data', d => { got += d; if (got.includes('\n')) { clearTimeout(t); res(got.trim()); } });
    x.once('exit', code => { clearTimeout(t); rej(new Error('Xvfb ended (' + code + ')')); });
  });
  return ':' + num;
}
async function webkitScreen(base, size, name) {
  if (++webkitCount > WEBKIT_MAX) throw new Error('at most ' + WEBKIT_MAX + ' WebKit screens');
  const display = await xDisplay();
  const port = await freePort();
  // Without a GPU, WebKit's compositing goes through a software GL that draws a few
  // frames a second on a busy machine; its plain software drawing keeps up with 60.
  child(WEBKIT_DRIVER, ['--port=' + port], { stdio: 'ignore', env: { ...process.env, DISPLAY: display, WEBKIT_DISABLE_COMPOSITING_MODE: '1' } });
  const root = 'http://127.0.0.1:' + port;
  const call = async (method, p, body) => {
    const r = await fetch(root + p, { method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });
    const j = await r.json();
    if (j.value && j.value.error) throw new Error('WebKitWebDriver ' + p + ': ' + j.value.error + ': ' + j.value.message);
    return j.value;
  };
  let session = null;
  for (let i = 0; i < 50 && !session; i++) {
    try {
      session = await call('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } });
    } catch (e) { if (i === 49) throw e; await sleep(200); }
  }
  const s = '/session/' + session.sessionId;
  await call('POST', s + '/timeouts', { script: 60000 });
  // The window's outer size includes MiniBrowser's toolbar: size it so that the page gets
  // the wanted viewport, as far as the window may shrink.
  const inner = () => call('POST', s + '/execute/sync', { script: 'return [innerWidth, innerHeight]', args: [] });
  let rect = await call('POST', s + '/window/rect', { width: size.width, height: size.height });
  let [w, h] = await inner();
  rect = await call('POST', s + '/window/rect', { width: rect.width + (size.width - w), height: rect.height + (size.height - h) });
  [w, h] = await inner();
  closers.push(() => call('DELETE', s));
  const run = async (fn, arg) => {
    const r = await call('POST', s + '/execute/async', {
      script: 'const done = arguments[arguments.length - 1];' +
        'Promise.resolve().then(() => (' + fn.toString() + ')(arguments[1]))' +
        '.then(v => done({ v: v === undefined ? null : v }), e => done({ e: String(e && e.stack || e) }));',
      args: [null, arg === undefined ? null : arg],
    });
    if (r && r.e) throw new Error('in WebKit: ' + r.e);
    return r ? r.v : null;
  };
  return { engine: 'webkit', name, size: { width: w, height: h },
    goto: url => call('POST', s + '/url', { url }),
    reload: () => call('POST', s + '/refresh', {}),
    run,
    close: () => call('DELETE', s) };
}

/* A screen of the engine at (about) that size, opened at base + path. */
export async function openScreen(engine, base, size, name) {
  const make = { chromium: chromiumScreen, firefox: firefoxScreen, webkit: webkitScreen }[engine];
  const s = await make(base, size, name || engine);
  // Named by the viewport it really got.
  if (!name) s.name = engine + ' ' + s.size.width + '×' + s.size.height;
  return s;
}
