// What an import did: the rows a text holds by the server's rules, the bytes of a
// file as the server decodes them, and the report of an import.
import test from 'node:test';
import assert from 'node:assert/strict';
import { decodeUpload, importItems, importReport } from '../../static/app/import-text.js';
import { S } from '../../static/app/state.js';

const NEW = '안 가본 데 가기';
S.me = { kinds: { meal: '식사', dessert: '디저트·커피' }, new_name: NEW };

test('the rows of a text: delimiter, quotes, header, kind words, cut names', () => {
  const cases = [
    ['one name a line', '김밥천국\n본죽\r\n\n', [['김밥천국', null], ['본죽', null]]],
    ['a header row is passed over', '이름,구분\n김밥천국,식사', [['김밥천국', 'meal']]],
    ['tabs win over commas when the first line has as many', '이름\t구분\t메모\n스타벅스\t카페\t1,2,3', [['스타벅스', 'dessert']]],
    ['semicolons when the first line has more of them', 'a;b;c\n김밥;점심;x', [['a', null], ['김밥', 'meal']]],
    ['quotes keep delimiters and doubled quotes', '"김밥, 천국",식사\n"큰 ""따옴표""",x', [['김밥, 천국', 'meal'], ['큰 "따옴표"', null]]],
    // With four or more cells the kind stands in the second; with fewer, any cell may say it.
    ['four cells: the second cell only', '본죽,한식,디저트,메모', [['본죽', null]]],
    ['three cells: the first kind word found', '본죽,한식,디저트', [['본죽', 'dessert']]],
    ['a byte-order mark and white space around names', '\uFEFF\u3000김밥\u3000, 밥 ', [['김밥', 'meal']]],
    ['empty first cells are no rows', ',식사\n \n김밥', [['김밥', null]]],
    ['names are cut to thirty code points', '가'.repeat(35), [['가'.repeat(30), null]]],
    ['nothing at all', '', []],
  ];
  for (const [what, text, want] of cases)
    assert.deepEqual(importItems(text).map(i => [i.name, i.kind]), want, what);
});

test('a file\'s bytes: UTF-8, else the Korean code page, else UTF-16', () => {
  assert.equal(decodeUpload(new TextEncoder().encode('김밥천국').buffer), '김밥천국');
  // "김밥" in CP949.
  assert.equal(decodeUpload(new Uint8Array([0xb1, 0xe8, 0xb9, 0xe4]).buffer), '김밥');
  const le = new Uint8Array([0xff, 0xfe, 0x40, 0xae, 0x25, 0xbc]);
  assert.equal(decodeUpload(le.buffer).replace(/^\uFEFF/, ''), '김밥');
});

const rest = (name, kind) => ({ name, kind });

test('the report names what was added, by kind, and why rows were skipped', () => {
  const before = [rest('본죽', 'meal'), rest(NEW, 'meal'), rest(NEW, 'dessert')];
  const cases = [
    ['added, in the order of the rows',
      { added: 2, skipped: 0 }, [...before, rest('김밥천국', 'meal'), rest('교동짬뽕', 'meal')],
      [{ name: '교동짬뽕', kind: null }, { name: '김밥천국', kind: null }], 'meal',
      '2곳 추가: 식사 2곳.'],
    ['another kind than the default is named, with the words that chose it',
      { added: 2, skipped: 0 }, [...before, rest('김밥천국', 'meal'), rest('스타벅스', 'dessert')],
      [{ name: '김밥천국', kind: null }, { name: '스타벅스', kind: 'dessert' }], 'meal',
      '2곳 추가: 식사 1곳, 디저트·커피 1곳(스타벅스). 구분 칸에 ‘디저트’, ‘커피’, ‘카페’, ‘디저트·커피’가 적힌 줄은 디저트·커피로 들어갑니다.'],
    ['skipped rows with their reasons',
      { added: 1, skipped: 3 }, [...before, rest('김밥천국', 'meal')],
      [{ name: '김밥천국', kind: null }, { name: '김밥천국', kind: null }, { name: '본죽', kind: null }, { name: NEW, kind: null }], 'meal',
      '1곳 추가: 식사 1곳. 3곳 건너뜀: 김밥천국(같은 이름이 두 번), 본죽(이미 목록에 있음), 안 가본 데 가기(기본 후보).'],
    ['skips the page cannot explain (a workbook) are counted',
      { added: 0, skipped: 2 }, before, null, 'meal',
      '새로 추가한 곳은 없습니다. 2곳 건너뜀 (이미 목록에 있거나 쓸 수 없는 이름입니다).'],
    ['a list code: no default kind, so no kind is singled out',
      { added: 1, skipped: 0 }, [...before, rest('스타벅스', 'dessert')], null, null,
      '1곳 추가: 디저트·커피 1곳.'],
  ];
  for (const [what, res, after, items, kind, want] of cases)
    assert.equal(importReport(res, before, after, items, kind), want, what);
});

test('more than five names of a kind end in a count', () => {
  const names = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
  const after = names.map(n => rest(n, 'dessert'));
  assert.equal(importReport({ added: 7, skipped: 0 }, [], after, null, 'meal'),
    '7곳 추가: 디저트·커피 7곳(a, b, c, d, e 외 2곳). 구분 칸에 ‘디저트’, ‘커피’, ‘카페’, ‘디저트·커피’가 적힌 줄은 디저트·커피로 들어갑니다.');
});
