// What an import did: the report of an import.
import test from 'node:test';
import assert from 'node:assert/strict';
import { importReport } from '../../static/app/import-text.js';
import { S } from '../../static/app/state.js';

const NEW = '안 가본 데 가기';
S.me = { kinds: { meal: '식사', dessert: '디저트·커피' }, new_name: NEW };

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
