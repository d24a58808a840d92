// The page's small texts: particles after names, dates and weeks, trimming, who I am.
import test from 'node:test';
import assert from 'node:assert/strict';
import { josa, quoted } from '../../static/app/josa.js';
import { cut, dayLabel, dayWord, nowDay, timeLabel, trimWs, weekLabel, whoAmI } from '../../static/app/format.js';

test('a particle fits how the word before it is read', () => {
  const cases = [
    ['김밥천국', '으로', '으로'], ['스시로', '으로', '로'], ['서울', '으로', '로'], ['본죽&비빔밥', '로', '으로'],
    ['안 가본 데 가기', '으로', '로'], ['매드포갈릭', '로', '으로'], ['칼국수', '을', '를'], ['김밥천국', '를', '을'],
    ['스시로', '이', '가'], ['본죽', '가', '이'], ['스타벅스', '은', '는'], ['본죽', '는', '은'], ['투썸', '와', '과'],
    ['카페', '과', '와'], ['‘본죽’', '을', '을'], ['1', '으로', '로'], ['3', '로', '으로'], ['Mall', '으로', '로'],
    // A bracket at the end is passed over; English words as they are read in Korean.
    ['놀부부대찌개(역삼)', '을', '를'], ['놀부부대찌개(역삼)', '으로', '로'], ['본죽 (강남점)', '을', '을'], ['Steak', '을', '를'],
    ['Shake Shack', '를', '을'], ['Blue Bottle', '은', '은'], ['Blue Bottle', '으로', '로'], ['Outback', '를', '을'], ['Street', '을', '를'],
    // Acronyms are read letter by letter: 케이에프씨, 비비큐, 엠, 알.
    ['KFC', '을', '를'], ['BBQ', '이', '가'], ['CGM', '은', '은'], ['BHR', '로', '로'], ['A&W', '와', '와'],
    // A final ㄹ takes 로, other consonants 으로; a lone jamo is judged by itself.
    ['호텔', '으로', '로'], ['ㅋㅋ', '을', '을'], ['ㄹ', '으로', '로'],
    // Nothing to read: both forms.
    ['🍜', '을', '을(를)'], ['!!!', '이', '이(가)'], ['', '은', '은(는)'],
    // Not a particle of a pair: given back as it is.
    ['김밥', '도', '도'], ['김밥', '', ''],
  ];
  const got = cases.map(([w, p]) => josa(w, p));
  assert.deepEqual(got, cases.map(c => c[2]), cases.map((c, i) => c[0] + '+' + c[1] + ' → ' + got[i]).join(', '));
});

test('a quoted name carries its particle outside the quotes', () => {
  assert.equal(quoted('김밥천국', '을'), '‘김밥천국’을');
  assert.equal(quoted('스타벅스', '을'), '‘스타벅스’를');
  assert.equal(quoted('한식', ''), '‘한식’');
});

test('days, times and weeks as the page shows them', () => {
  const cases = [
    [dayLabel('2027-01-04'), '1월 4일 (월)'],
    [dayLabel('2026-12-31'), '12월 31일 (목)'],
    [dayLabel('2024-02-29'), '2월 29일 (목)'],
    [dayLabel('not a day'), 'not a day'],
    [dayLabel(''), ''],
    [dayLabel(undefined), ''],
    [timeLabel('2026-12-21T12:03:04.250000'), '12:03'],
    [timeLabel('2026-12-21'), ''],
    [timeLabel(null), ''],
    [nowDay({ now: '2026-12-21T12:03:04' }), '2026-12-21'],
    [nowDay(null), ''],
    [nowDay({}), ''],
    // "어제" across a month and a year; other days by their date.
    [dayWord('2026-12-31', '2027-01-01'), '어제'],
    [dayWord('2027-02-28', '2027-03-01'), '어제'],
    [dayWord('2024-02-29', '2024-03-01'), '어제'],
    [dayWord('2026-12-30', '2027-01-01'), '12월 30일 (수)'],
    [dayWord('2026-12-30', ''), '12월 30일 (수)'],
    // The newest week is "this week", the others by their number.
    [weekLabel('2026-52', 7, 8), '이번 주'],
    [weekLabel('2026-51', 6, 8), '지난주'],
    // Weeks are named by their Monday, across a year's end too.
    [weekLabel('2026-05', 0, 8), '1/26~'],
    [weekLabel('2026-47', 0, 8), '11/16~'],
    [weekLabel('2026-53', 0, 8), '12/28~'],
    [weekLabel('2027-01', 0, 8), '1/4~'],
    [weekLabel('2026-01', 0, 8), '12/29~'],
    [weekLabel('odd', 0, 8), 'odd'],
  ];
  cases.forEach(([got, want], i) => assert.equal(got, want, 'case ' + i));
});

test('trimming takes the server\'s white space only, cutting counts code points', () => {
  assert.equal(trimWs('\u3000\u0085 김밥\t\u001c'), '김밥');
  assert.equal(trimWs('\u00a0\u2028x\u202f\u205f'), 'x');
  // U+200B and U+FEFF are no white space to the server.
  assert.equal(trimWs('\u200bx\ufeff'), '\u200bx\ufeff');
  assert.equal(trimWs(' a b '), 'a b');
  assert.equal(cut('🍜🍣🍱', 2), '🍜🍣');
  assert.equal(cut('김밥', 30), '김밥');
});

test('who I am in a group: the nick, and the role unless the nick says it', () => {
  const cases = [
    ['민수', 'owner', '민수 · 방장'], ['방장', 'owner', '방장'], ['민수', 'member', '민수 · 구성원'],
    ['', 'owner', '방장'], ['민수', '', '민수'], ['민수', '관리자', '민수 · 관리자'], ['', '', ''],
  ];
  for (const [nick, role, want] of cases) assert.equal(whoAmI(nick, role), want, nick + '/' + role);
});
