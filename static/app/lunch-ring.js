// The lunch time on a group's screen: the countdown line from 30 minutes before, and the one ring at the time.
import { Clock } from './clock.js';
import { Delight } from './delight.js';
import { el } from './dom.js';
import { announce } from './feedback.js';
import { nowDay } from './format.js';
import { crossed, lunchMoment, lunchText, lunchView } from './lunch-time.js';
import { remember, remembered, S } from './state.js';

/* The time is the server's (its clock decides the day and the lunch time of the
   whole office), read from performance.now() and the offset the state replies
   taught: a phone whose own clock is off still rings with everybody else.
   It only reads: nothing is sent to the server. */

const TICK_MS = 1000;
export const RING_TITLE = '점심시간입니다!';
let timer = 0;
let lastNow = NaN;
let box = null;

function serverNow() { return Clock.known() ? performance.now() + Clock.offset() : NaN; }

/* The line under the group's tabs; the ticker fills it in. */
export function lunchLine() {
  box = el('div', { class: 'lunch-clock', id: 'lunch-clock', hidden: true });
  tick();
  return box;
}

/* Ticks while a group screen is open; started once, it stops by itself when none is. */
export function startLunchClock() {
  if (timer) return;
  lastNow = NaN;
  timer = setInterval(tick, TICK_MS);
}

function tick() {
  const g = S.g, st = g && g.state;
  if (!g || !box || !box.isConnected) {
    clearInterval(timer);
    timer = 0;
    restoreTitle();
    return;
  }
  const now = serverNow();
  const day = st ? nowDay(st) : '';
  const moment = st ? lunchMoment(day, st.group.lunch_at) : null;
  const view = lunchView(moment, now);
  if (crossed(moment, lastNow, now)) ring(g, st, day);
  lastNow = now;
  show(g, view);
  if (view.phase === 'now' && rangToday(g, day)) {
    if (!document.title.startsWith(RING_TITLE)) document.title = RING_TITLE + ' · ' + document.title;
  } else {
    restoreTitle();
  }
}

function show(g, view) {
  const text = lunchText(view);
  box.hidden = !text;
  box.classList.toggle('now', view.phase === 'now');
  const key = JSON.stringify([text, notifyOffer()]);
  if (box._key === key) return;
  box._key = key;
  box.replaceChildren();
  if (!text) return;
  box.append(el('span', { class: 'lunch-t', text }));
  if (notifyOffer()) {
    box.append(el('button', { type: 'button', class: 'btn small', 'data-local': true, text: '알림 받기', onclick: askNotify }));
  }
}

/* A notification is offered where the browser may grant one: a secure page (the
   installing PC through localhost) that has not been answered yet. */
function notifyOffer() {
  return typeof Notification === 'function' && window.isSecureContext && Notification.permission === 'default';
}
async function askNotify() {
  try { await Notification.requestPermission(); } catch (e) { /* the browser said nothing */ }
  if (box) box._key = null;
  tick();
}

const rangKey = (g, day) => 'lw.rang.' + g.id + '.' + day;
function rangToday(g, day) { return remembered(rangKey(g, day)) === '1'; }

/* Once per group and day, also with the group open in several tabs. */
function ring(g, st, day) {
  if (rangToday(g, day)) return;
  remember(rangKey(g, day), '1');
  Delight.notes([784, 659, 784, 659, 1047], 0.18, 0.3);
  Delight.vibrate([200, 100, 200, 100, 400]);
  announce(RING_TITLE + ' ' + st.group.lunch_at);
  if (typeof Notification === 'function' && Notification.permission === 'granted') {
    try { new Notification(RING_TITLE, { body: st.group.name + ' · ' + st.group.lunch_at, tag: 'lw-lunch-' + g.id }); }
    catch (e) { /* a phone that shows notifications only through a service worker */ }
  }
}

function restoreTitle() {
  if (document.title.startsWith(RING_TITLE + ' · ')) document.title = document.title.slice(RING_TITLE.length + 3);
}
