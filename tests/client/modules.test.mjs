// The page's files as the server hands them out: a skeleton without script or style,
// modules that say what they hold, import only what exists, and are preloaded when
// the first screen needs them.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

const STATIC = new URL('../../static/', import.meta.url);
const APP = new URL('app/', STATIC);
const html = fs.readFileSync(new URL('index.html', STATIC), 'utf8');
const modules = fs.readdirSync(APP).filter(f => f.endsWith('.js')).map(f => f.slice(0, -3)).sort();
const source = name => fs.readFileSync(new URL(name + '.js', APP), 'utf8');

const STATIC_IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w-]+)\.js';$/gm;
const LAZY_IMPORT = /\bimport\(\s*'\.\/([\w-]+)\.js'\s*\)/g;
const imports = name => [...source(name).matchAll(STATIC_IMPORT)].map(m => ({ from: m[2], names: m[1].split(',').map(s => s.trim()).filter(Boolean) }));
const exportsOf = name => new Set([...source(name).matchAll(/^export (?:async )?(?:function|const|let|class) ([\w$]+)/gm)].map(m => m[1]));

test('index.html holds markup only: no inline script, style or handler', () => {
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i, 'a script without src');
  assert.doesNotMatch(html, /<style/i);
  assert.doesNotMatch(html, /\sstyle\s*=/i);
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  assert.deepEqual(html.match(/<script[^>]*>/g), ['<script type="module" src="/app/main.js">']);
  assert.deepEqual(html.match(/<link rel="stylesheet"[^>]*>/g), ['<link rel="stylesheet" href="/app/style.css">']);
});

test('every file of the folder has a name the server serves, and each module says first what it holds', () => {
  for (const f of fs.readdirSync(APP)) assert.match(f, /^[A-Za-z0-9_-]+\.(js|css)$/, f);
  for (const m of modules) {
    const lines = source(m).split('\n');
    assert.match(lines[0], /^\/\/ \S.{10,}$/, m + '.js opens with one line on what it holds');
    assert.ok(lines.length <= 400, m + '.js has ' + lines.length + ' lines');
  }
});

test('every import names a module of the folder and what it exports', () => {
  for (const m of modules) {
    for (const { from, names } of imports(m)) {
      assert.ok(modules.includes(from), m + '.js imports ' + from + '.js, which is missing');
      const have = exportsOf(from);
      for (const n of names) assert.ok(have.has(n), m + '.js imports ' + n + ', which ' + from + '.js does not export');
    }
    for (const [, from] of source(m).matchAll(LAZY_IMPORT)) assert.ok(modules.includes(from), m + '.js loads ' + from + '.js, which is missing');
  }
});

test('the first screen\'s modules are preloaded, those loaded on first use are not', () => {
  const closure = new Set();
  const walk = m => { if (closure.has(m)) return; closure.add(m); for (const i of imports(m)) walk(i.from); };
  walk('main');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="\/app\/([\w-]+)\.js">/g)].map(m => m[1]);
  assert.deepEqual([...preloaded].sort(), [...closure].sort());
  assert.equal(new Set(preloaded).size, preloaded.length, 'each once');
  for (const later of ['admin', 'backup', 'manual', 'setup', 'group-list', 'group-history', 'group-info', 'group-stats']) assert.ok(!closure.has(later), later + '.js loads on first use');
  // Nothing lies unused in the folder.
  const lazy = new Set(modules.flatMap(m => [...source(m).matchAll(LAZY_IMPORT)].map(x => x[1])));
  const reach = new Set(closure);
  const walkAll = m => { if (reach.has(m) && m !== 'main' && !lazy.has(m)) return; reach.add(m); for (const i of imports(m)) if (!reach.has(i.from)) walkAll(i.from); };
  for (const m of lazy) walkAll(m);
  assert.deepEqual(modules.filter(m => !reach.has(m)), []);
});
