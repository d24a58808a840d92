// The stylesheets of the page: style.css comes with the first screen, the others with the
// screens that load later. A class styled only in a later sheet must never be set by a
// module that can be shown without that sheet, or that part is drawn unstyled.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

const APP = new URL('../../static/app/', import.meta.url);
const read = f => fs.readFileSync(new URL(f, APP), 'utf8');
const files = fs.readdirSync(APP);
const modules = files.filter(f => f.endsWith('.js')).map(f => f.slice(0, -3));
const sheets = files.filter(f => f.endsWith('.css')).map(f => f.slice(0, -4));

const staticImports = m => [...read(m + '.js').matchAll(/^import\s*\{[^}]*\}\s*from\s*'\.\/([\w-]+)\.js';$/gm)].map(x => x[1]);
function closure(m, seen = new Set()) {
  if (!seen.has(m)) { seen.add(m); for (const i of staticImports(m)) closure(i, seen); }
  return seen;
}

/* The classes a sheet styles (comments left out). */
const styled = name => new Set([...read(name + '.css').replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/\.(-?[A-Za-z_][\w-]*)/g)].map(x => x[1]));
/* The classes a module sets: the quoted words right after class:, className = or classList.x(. */
function classesSet(m) {
  const out = new Set();
  for (const [, expr] of read(m + '.js').matchAll(/(?:\bclass:|\bclassName\s*=|\bclassList\.\w+\()\s*([^,)}]*)/g))
    for (const [, lit] of expr.matchAll(/'([^']*)'/g)) for (const c of lit.split(/\s+/)) if (c) out.add(c);
  return out;
}
/* Each module loaded on first use and the sheets its loader names beside it (maybe none). */
function loaders() {
  const found = [];
  for (const m of modules) {
    for (const [, mod, list] of read(m + '.js').matchAll(/import\(\s*'\.\/([\w-]+)\.js'\s*\)(?:\s*,\s*\[([^\]]*)\])?/g))
      found.push({ in: m, mod, sheets: [...(list || '').matchAll(/'([\w-]+)'/g)].map(x => x[1]) });
  }
  return found;
}

test('every sheet but the page\'s own is named by a loader, and every name is a sheet', () => {
  const named = new Set(loaders().flatMap(l => l.sheets));
  for (const s of named) assert.ok(sheets.includes(s), s + '.css is named but missing');
  assert.deepEqual(sheets.filter(s => s !== 'style' && !named.has(s)), [], 'sheets no loader names');
  assert.ok(!named.has('style'), 'style.css comes with the page');
});

test('no module sets a class that only a sheet it is not loaded with styles', () => {
  const base = styled('style');
  // For every class styled only in later sheets: which sheets.
  const owner = new Map();
  for (const s of sheets.filter(s => s !== 'style'))
    for (const c of styled(s)) if (!base.has(c)) owner.set(c, [...(owner.get(c) || []), s]);
  // The reader must see the classes modules set, or the check passes quietly.
  assert.ok(classesSet('group-members').has('member-list') && classesSet('charts').has('tiles'));
  // The first screen: what the entry imports, shown with style.css alone.
  const shows = [{ what: 'the first screen', mods: closure('main'), sheets: [] }];
  for (const l of loaders()) shows.push({ what: l.mod + '.js (loaded in ' + l.in + '.js)', mods: closure(l.mod), sheets: l.sheets });
  const wrong = [];
  for (const s of shows) {
    for (const m of s.mods) {
      for (const c of classesSet(m)) {
        const need = owner.get(c);
        if (need && !need.some(x => s.sheets.includes(x))) wrong.push(s.what + ': ' + m + '.js sets .' + c + ', styled in ' + need.join('/') + '.css');
      }
    }
  }
  assert.deepEqual(wrong, []);
});

