// Every sentence the page's modules hold speaks in the page's one voice
// (docs/writing.md; the rules in tests/e2e/voice.mjs).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { voiceFaults } from '../e2e/voice.mjs';

const app = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../static/app');

test('the texts of every module', () => {
  const faults = [];
  for (const f of fs.readdirSync(app).filter(n => n.endsWith('.js'))) {
    const src = fs.readFileSync(path.join(app, f), 'utf8');
    // String literals that hold Korean: the texts a person reads.
    for (const m of src.matchAll(/'((?:[^'\\\n]|\\.)*[가-힣](?:[^'\\\n]|\\.)*)'/g))
      for (const x of voiceFaults(m[1].replace(/\\n/g, '\n'))) faults.push(f + ': ' + x.fault + ' in ' + JSON.stringify(x.text));
  }
  assert.deepEqual(faults, []);
});
