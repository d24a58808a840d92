// The manual's text read into blocks: a small text showing each form, and the real manual.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { manualBlocks } from '../../static/app/manual-text.js';

test('headings, contents, sections, lists with sub-items, questions and paragraphs', () => {
  const text = [
    '설명서', '=====', '', '첫 문단의', '둘째 줄.', '',
    '차례', '  1. 처음', '  2. 질문', '끝난 차례 뒤의 문단', '',
    '1. 처음', '-------',
    '- 하나', '  이어지는 줄', '  - 아래 항목', '    아래 항목의 둘째 줄', '- 둘',
    '', '1.1 작은 제목', '  작은 제목 아래 문단', '',
    '2. 질문', '---', 'Q. 무엇인가요?', 'A. 점심입니다.', '   더 자세히.', 'Q. 다음?', 'A. 네.',
    '', 'x', '--',
  ].join('\r\n');
  assert.deepEqual(manualBlocks(text), [
    { h: 1, text: '설명서' },
    { p: '첫 문단의 둘째 줄.' },
    { h: 2, text: '차례', id: null },
    { toc: [['1', '처음'], ['2', '질문']] },
    { p: '끝난 차례 뒤의 문단' },
    { h: 2, text: '1. 처음', id: 'm-1' },
    { ul: [{ text: '하나 이어지는 줄', sub: [{ text: '아래 항목 아래 항목의 둘째 줄' }] }, { text: '둘', sub: [] }], indent: 0 },
    { h: 3, text: '1.1 작은 제목' },
    { p: '작은 제목 아래 문단' },
    { h: 2, text: '2. 질문', id: 'm-2' },
    { qa: [['무엇인가요?', '점심입니다. 더 자세히.'], ['다음?', '네.']] },
    // An underline shorter than three is no heading.
    { p: 'x --' },
  ]);
});

test('the shipped manual: one title, and every entry of its contents leads to a section', () => {
  const blocks = manualBlocks(fs.readFileSync(new URL('../../static/manual.txt', import.meta.url), 'utf8'));
  assert.equal(blocks.filter(b => b.h === 1).length, 1);
  assert.equal(blocks[0].h, 1);
  const toc = blocks.find(b => b.toc);
  assert.ok(toc && toc.toc.length >= 10, 'the contents are read');
  const ids = new Set(blocks.filter(b => b.id).map(b => b.id));
  for (const [n, title] of toc.toc) assert.ok(ids.has('m-' + n), 'section ' + n + ' (' + title + ') exists');
  assert.ok(blocks.some(b => b.qa && b.qa.length), 'the questions are read as questions');
});
