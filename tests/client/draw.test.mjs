// The draw's words: the claim of a landed draw, the hint at rest, the category menu,
// detail lines, the words for a race lost, and the texts for the team chat.
import test from 'node:test';
import assert from 'node:assert/strict';
import { categoryOptions, detailLine, drawHint, drawnClaim, drawnPool, drawSeen, filterNote, nextPool, raceReason } from '../../static/app/draw-text.js';
import { inviteText, shareBase, shareText } from '../../static/app/share.js';
import { S } from '../../static/app/state.js';

const NEW = '안 가본 데 가기';
S.me = { kinds: { meal: '식사', dessert: '디저트·커피' }, new_name: NEW, title: '라들휠', urls: { public: '', lan: [] } };

test('a landed draw says which pool it came from and that every place had the same chance', () => {
  assert.equal(drawnClaim('한식', 12), '‘한식’ 카테고리의 후보 12곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.');
  assert.equal(drawnClaim('', 3), '후보 3곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.');
  assert.equal(drawnClaim(null, 1), '후보 1곳 중에서 뽑았습니다. 모든 후보의 확률이 같습니다.');
});

const state = (over = {}) => Object.assign({ kind: 'meal', spin: null, confirmed: null, names: ['a', 'b'], can_respin: false, manage: false,
  group: { resp_threshold: 2 } }, over);
const spin = (up, down, status = 'open') => ({ id: 7, name: 'a', status, up, down, mine: 0 });

test('the hint at rest says what can be done next', () => {
  const cases = [
    ['no draw yet', state(), '', '후보 2곳 가운데 한 곳을 뽑습니다. 모든 후보의 확률이 같습니다.'],
    ['no draw yet, one category', state(), '분식', '‘분식’ 카테고리의 후보 2곳 가운데 한 곳을 뽑습니다. 모든 후보의 확률이 같습니다.'],
    ['an empty pool', state({ names: [] }), '', '뽑을 후보가 없습니다. ‘목록’에서 식당을 먼저 등록하세요.'],
    ['confirmed', state({ kind: 'dessert', confirmed: { id: 1 } }), '', '오늘의 디저트·커피 확정! 내일 다시 뽑을 수 있습니다.'],
    ['likes ahead, no redraw yet', state({ spin: spin(2, 1) }), '', '좋아요가 더 많습니다. 확정하면 기록에 남습니다. 다시 뽑으려면 싫어요가 2개 이상 필요합니다 (지금 1개).'],
    ['too few likes', state({ spin: spin(0, 0) }), '', '좋아요가 싫어요보다 많으면 확정할 수 있습니다. 다시 뽑으려면 싫어요가 2개 이상 필요합니다 (지금 0개).'],
    ['enough dislikes to draw again', state({ spin: spin(0, 2), can_respin: true }), '', '좋아요가 싫어요보다 많으면 확정할 수 있습니다.'],
    ['방장 may always draw again', state({ spin: spin(1, 0), can_respin: true, manage: true, role: 'owner' }), '', '좋아요가 더 많습니다. 확정하면 기록에 남습니다. 방장은 언제든 다시 뽑을 수 있습니다.'],
    ['so may an administrator who is not 방장', state({ spin: spin(1, 0), can_respin: true, manage: true, role: 'member' }), '', '좋아요가 더 많습니다. 확정하면 기록에 남습니다. 관리자는 언제든 다시 뽑을 수 있습니다.'],
    ['a draw no longer open', state({ spin: spin(3, 0, 'rejected') }), '', ''],
  ];
  for (const [what, st, category, want] of cases) assert.equal(drawHint(st, category), want, what);
});

test('the category menu: presets first, then the others, only with places; a chosen one stays', () => {
  const st = { cats: [{ name: '양식', count: 1 }, { name: '한식', count: 3 }, { name: '분식', count: 0 }, { name: '국밥', count: 2 }],
    presets: ['한식', '분식', '중식'], category: '' };
  assert.deepEqual(categoryOptions(st), [['', '모든 카테고리'], ['한식', '한식 (3)'], ['양식', '양식 (1)'], ['국밥', '국밥 (2)']]);
  assert.deepEqual(categoryOptions({ ...st, category: '중식' }).at(-1), ['중식', '중식 (0)']);
  assert.equal(categoryOptions({ ...st, category: '한식' }).length, 4);
});

const rests = [{ name: '본죽', kind: 'meal', category: '죽', memo: '전복죽' }, { name: NEW, kind: 'meal', category: '', memo: '기본 후보' },
  { name: '본죽', kind: 'dessert', category: '', memo: '' }];

test('a detail line: the place\'s category (else the draw\'s) and memo; the pseudo-place has no memo', () => {
  const st = { rests };
  assert.equal(detailLine(st, '본죽', 'meal', '한식'), '죽 · 전복죽');
  assert.equal(detailLine(st, '본죽', 'dessert', '한식'), '한식');
  assert.equal(detailLine(st, NEW, 'meal', ''), '');
  assert.equal(detailLine(st, '없는 곳', 'meal', '분식'), '분식');
});

test('a refusal after someone else acted first is said as what happened', () => {
  const before = { kind: 'meal', spin: { id: 7, status: 'open', mine: 0 }, confirmed: null };
  const seen = drawSeen(before);
  assert.deepEqual(seen, { kind: 'meal', spin: 7, status: 'open', mine: 0, conf: null });
  const cases = [
    ['confirmed meanwhile', 'vote', { kind: 'meal', spin: { id: 7, status: 'confirmed', mine: 0 }, confirmed: { id: 3 } }, '방금 다른 분이 먼저 확정했습니다'],
    ['drawn again meanwhile', 'vote', { kind: 'meal', spin: { id: 8, status: 'open', mine: 0 }, confirmed: null }, '방금 다른 분이 다시 뽑았습니다'],
    ['drawn first by another', 'spin', { kind: 'meal', spin: { id: 8, status: 'open', mine: 0 }, confirmed: null }, '방금 다른 분이 먼저 뽑았습니다'],
    ['voted in another window', 'vote', { kind: 'meal', spin: { id: 7, status: 'open', mine: 1 }, confirmed: null }, '다른 창에서 이미 투표했습니다'],
    ['nothing changed: the refusal stands', 'vote', before, null],
    ['another kind shown now', 'vote', { kind: 'dessert', spin: null, confirmed: null }, null],
  ];
  for (const [what, action, st, want] of cases) assert.equal(raceReason(action, seen, st), want, what);
  assert.deepEqual(drawSeen(null), { kind: '', spin: null, status: null, mine: 0, conf: null });
});

test('the result for the team chat: group, day, kind, name, category, memo and the join link', () => {
  const g = (name = '점심팀') => ({ state: { rests, group: { name, code: 'K7QM2X' } } });
  globalThis.location = { hostname: '10.0.0.5', origin: 'http://10.0.0.5:8090' };
  S.me.urls = { public: '', lan: [] };
  try {
    assert.equal(shareText(g(), { name: '본죽', kind: 'meal', d: '2027-01-04' }), '[점심팀] 1월 4일(월) 점심: ‘본죽’(죽) · 전복죽 · http://10.0.0.5:8090/j/K7QM2X');
    assert.equal(shareText(g(), { name: '본죽', kind: 'dessert', d: '2027-01-05' }), '[점심팀] 1월 5일(화) 디저트·커피: ‘본죽’ · http://10.0.0.5:8090/j/K7QM2X');
    assert.equal(shareText(g(), { name: NEW, kind: 'meal', d: '2027-01-04' }), '[점심팀] 1월 4일(월) 점심: ‘안 가본 데 가기’ · http://10.0.0.5:8090/j/K7QM2X');
    assert.equal(shareText(g('개발본부 점심'), { name: '새집', kind: 'meal', d: '2026-12-31' }), '[개발본부 점심] 12월 31일(목) 점심: ‘새집’ · http://10.0.0.5:8090/j/K7QM2X');
  } finally { delete globalThis.location; }
});

test('the invitation and the address it links to', () => {
  assert.equal(inviteText('개발팀', 'http://10.0.0.5:8090/j/K7QM2X', 'K7QM2X'),
    '‘개발팀’ 그룹에서 오늘 점심을 같이 정합니다. 링크를 열어 참여하세요.\n참여 링크: http://10.0.0.5:8090/j/K7QM2X\n공유코드: K7QM2X');
  const at = (hostname, origin, urls) => {
    globalThis.location = { hostname, origin };
    S.me.urls = urls;
    try { return shareBase(); } finally { delete globalThis.location; }
  };
  const cases = [
    ['the public address wins, without its trailing slashes', at('10.0.0.5', 'http://10.0.0.5:8090', { public: ' lunch.local:8090// ', lan: [] }), 'http://lunch.local:8090'],
    ['a public address keeps its scheme', at('x', 'http://x', { public: 'https://lunch.example', lan: [] }), 'https://lunch.example'],
    ['on the server PC itself, its LAN address', at('localhost', 'http://localhost:8090', { public: '', lan: ['http://10.0.0.5:8090'] }), 'http://10.0.0.5:8090'],
    ['on the server PC without a LAN address, this page', at('127.0.0.1', 'http://127.0.0.1:8090', { public: '', lan: [] }), 'http://127.0.0.1:8090'],
    ['elsewhere, this page', at('10.0.0.5', 'http://10.0.0.5:8090', { public: '', lan: ['http://10.0.0.9:8090'] }), 'http://10.0.0.5:8090'],
  ];
  for (const [what, got, want] of cases) assert.equal(got, want, what);
});

test('the draw speaks of its own pool; the filter of the next draw', () => {
  const rests = [{ name: '김밥', kind: 'meal', category: '한식' }, { name: '국밥', kind: 'meal', category: '한식' },
    { name: '짬뽕', kind: 'meal', category: '중식' }, { name: NEW, kind: 'meal', category: '' }];
  const drawn = { id: 3, name: '짬뽕', category: '', status: 'open', up: 0, down: 0, mine: 0 };
  // A draw over every category, a screen filtered to 한식: the state appends the draw to the filter's names.
  const st = { kind: 'meal', rests, spin: drawn, confirmed: null, names: ['김밥', '국밥', '짬뽕'], draw_names: ['김밥', '국밥', '짬뽕', NEW] };
  assert.deepEqual(drawnPool(st), ['김밥', '국밥', '짬뽕', NEW]);
  assert.deepEqual(nextPool(st, '한식'), ['김밥', '국밥']);
  assert.equal(filterNote(st, '한식'), '고른 카테고리는 다음 뽑기에 씁니다: ‘한식’ 카테고리의 후보 2곳. 지금 뽑힌 곳은 모든 카테고리에서 뽑았습니다.');
  // The filter the draw was made with, or a confirmed day: nothing to say.
  assert.equal(filterNote({ ...st, names: st.draw_names }, ''), '');
  assert.equal(filterNote({ ...st, confirmed: { id: 1 } }, '한식'), '');
  // A 한식 draw, the filter back on every category: the draw is genuinely among the next pool.
  const cat = { ...st, spin: { ...drawn, name: '김밥', category: '한식' }, names: ['김밥', '국밥', '짬뽕', NEW], draw_names: ['김밥', '국밥'] };
  assert.deepEqual(nextPool(cat, ''), ['김밥', '국밥', '짬뽕', NEW]);
  assert.equal(filterNote(cat, ''), '고른 카테고리는 다음 뽑기에 씁니다: 모든 카테고리의 후보 4곳. 지금 뽑힌 곳은 ‘한식’ 카테고리에서 뽑았습니다.');
  // A server without draw_names: the names shown are all there is.
  assert.deepEqual(drawnPool({ names: ['a'] }), ['a']);
});
