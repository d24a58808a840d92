// The additions of an office lunch that need no page: the lunch time that rings, closed days, a confirmation that waits for likes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { crossed, lunchMoment, lunchText, lunchView } from '../../static/app/lunch-time.js';
import { closedOn, closedText, isoWeekday } from '../../static/app/closed-days.js';
import { confirmReady, drawHint, votersLine } from '../../static/app/draw-text.js';
import { serverMs } from '../../static/app/clock.js';
import { S } from '../../static/app/state.js';

const at = t => serverMs('2027-01-04T' + t);

test('the lunch moment is the day at that time; nothing without a time', () => {
  assert.equal(lunchMoment('2027-01-04', '12:00'), at('12:00:00'));
  for (const [day, time] of [['2027-01-04', ''], ['2027-01-04', '12'], ['', '12:00'], ['2027-1-4', '12:00']])
    assert.equal(lunchMoment(day, time), null, day + ' ' + time);
});

test('the countdown starts 30 minutes before, rounds up, and turns to "it is time" for half an hour', () => {
  const noon = lunchMoment('2027-01-04', '12:00');
  const cases = [
    ['11:29:59', ''],
    ['11:30:00', '점심까지 30분'],
    ['11:48:00', '점심까지 12분'],
    ['11:59:01', '점심까지 1분'],
    ['12:00:00', '점심시간입니다!'],
    ['12:29:59', '점심시간입니다!'],
    ['12:30:00', ''],
  ];
  for (const [t, want] of cases) assert.equal(lunchText(lunchView(noon, at(t))), want, t);
  assert.equal(lunchText(lunchView(null, at('12:00:00'))), '');
  assert.equal(lunchText(lunchView(noon, NaN)), '', 'no known server time, no countdown');
});

test('the ring comes once, when the moment falls between two looks at the clock', () => {
  const noon = lunchMoment('2027-01-04', '12:00');
  assert.equal(crossed(noon, at('11:59:59'), at('12:00:00')), true);
  assert.equal(crossed(noon, at('11:30:00'), at('12:05:00')), true, 'a sleeping tab wakes up after the time');
  assert.equal(crossed(noon, at('12:00:00'), at('12:00:01')), false, 'already past at the earlier look');
  assert.equal(crossed(noon, NaN, at('12:00:05')), false, 'a screen opened after the time does not ring');
  assert.equal(crossed(null, at('11:59:59'), at('12:00:00')), false);
});

test('closed days: the ISO weekday of a day text, and whether an entry is closed on it', () => {
  assert.deepEqual(['2027-01-04', '2027-01-06', '2027-01-10', '2024-12-29', '2024-02-29', 'x'].map(isoWeekday), [1, 3, 7, 7, 4, 0]);
  assert.equal(closedOn({ closed: [1, 3] }, '2027-01-04'), true);
  assert.equal(closedOn({ closed: [1, 3] }, '2027-01-05'), false);
  assert.equal(closedOn({}, '2027-01-04'), false, 'an entry from a server without closed days');
  assert.equal(closedText([1, 3, 7]), '월·수·일');
  assert.equal(closedText([]), '');
});

test('a confirmation waits for the likes the group asks, and the hint says how many are missing', () => {
  S.me = { kinds: { meal: '식사', dessert: '디저트·커피' }, new_name: '안 가본 데 가기' };
  const st = (up, down, min) => ({ kind: 'meal', names: ['a'], can_respin: false, manage: false, confirmed: null,
    group: { resp_threshold: 3, confirm_min_likes: min }, spin: { id: 1, status: 'open', up, down, mine: 0 } });
  assert.equal(confirmReady(st(1, 0, 0)), true);
  assert.equal(confirmReady(st(1, 0, 2)), false);
  assert.equal(confirmReady(st(2, 1, 2)), true);
  assert.equal(confirmReady(st(2, 2, 2)), false, 'the majority still holds');
  assert.match(drawHint(st(1, 0, 2), ''), /^좋아요가 2개 이상이어야 확정할 수 있습니다 \(지금 1개\)\./);
  assert.match(drawHint(st(2, 0, 2), ''), /^좋아요가 더 많습니다\./);
  assert.equal(votersLine(['지은', '민수'], '좋아요'), '좋아요: 지은, 민수');
  assert.equal(votersLine([], '좋아요'), '');
});
