// The voice rules themselves, and the manual against them (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { voiceFaults } from './voice.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

test('the rules', () => {
  const cases = [
    ['후보 6곳 중에서 뽑았습니다.', 0],
    ['다른 별명을 입력하세요.', 0],
    ['이 그룹에서 나갈까요?', 0],
    ['좋아요', 0],
    ['싫어요 3', 0],
    ['좋아요가 더 많아요. 확정하면 기록에 남아요.', 2],
    ['뽑았어요', 1],
    ['정해주세요', 1],
    ['정해 주세요', 0],
    ['다시 시도해 주십시오', 0],
    ['재추첨하기', 1],
    ['공유 코드를 보내세요', 1],
    ['있나요?', 1],
    ['필요한 것이 있습니다', 0],
  ];
  for (const [text, n] of cases) assert.equal(voiceFaults(text).length, n, text + ': ' + JSON.stringify(voiceFaults(text)));
});

test('the manual speaks in the one voice', () => {
  const manual = fs.readFileSync(path.join(root, 'static/manual.txt'), 'utf8');
  assert.deepEqual(manual.split('\n').flatMap(voiceFaults), []);
});
