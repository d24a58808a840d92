// The server's clock as the page learns it from the state replies.
import test from 'node:test';
import assert from 'node:assert/strict';
import { Clock, serverMs } from '../../static/app/clock.js';

test('timestamp texts read as milliseconds; others are null', () => {
  const base = serverMs('2026-12-21T12:03:04');
  assert.equal(serverMs('2026-12-21T12:03:04.250000') - base, 250);
  assert.equal(serverMs('2026-12-21T12:03:05.5') - base, 1500);
  assert.equal(serverMs('2026-12-22T00:00:00') - serverMs('2026-12-21T23:59:59.999'), 1);
  for (const bad of ['', null, '2026-12-21', '2026-12-21 12:03:04', '2026-12-21T12:03:04Z', '2026-12-21T12:03:04.'])
    assert.equal(serverMs(bad), null, String(bad));
});

test('each reply narrows the offset from both sides; a clock set anew starts again', () => {
  Clock.lo = -Infinity; Clock.hi = Infinity;
  assert.equal(Clock.known(), false);
  assert.equal(Clock.local('2026-12-21T12:00:00'), null);
  const t = serverMs('2026-12-21T12:00:00');
  // Sent at 1000, answered at 1100 (page time): the offset lies in [t - 1100, t - 1000].
  Clock.learn('2026-12-21T12:00:00', 1000, 1100);
  assert.deepEqual([Clock.lo, Clock.hi], [t - 1100, t - 1000]);
  // A quicker round trip later tightens both bounds.
  Clock.learn('2026-12-21T12:00:01', 2020, 2040);
  assert.deepEqual([Clock.lo, Clock.hi], [t + 1000 - 2040, t + 1000 - 2020]);
  assert.equal(Clock.local('2026-12-21T12:00:02'), 3030);
  // A reply that cannot overlap: the server's clock was set; the estimate starts over.
  Clock.learn('2026-12-21T13:00:00', 3000, 3010);
  assert.deepEqual([Clock.lo, Clock.hi], [t + 3600000 - 3010, t + 3600000 - 3000]);
  // A reply without a readable time changes nothing.
  Clock.learn('bad', 0, 1);
  assert.equal(Clock.hi - Clock.lo, 10);
});
