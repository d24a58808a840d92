// The cards beside the draw: today's confirmed place, the pool, the recent visits.
import { el } from './dom.js';
import { nextPool } from './draw-text.js';
import { dayLabel, nowDay } from './format.js';
import { renameForm } from './group-parts.js';
import { isNew, kindLabel, S } from './state.js';

/* The last few visits and the group's size, beside the draw: where did we go lately? */
export function recentCard(g) {
  const st = g.state, today = nowDay(st);
  const last = st.hist.slice(0, 5);
  return el('section', { class: 'card' },
    el('div', { class: 'card-head' }, el('h2', { text: '최근에 간 곳' }),
      el('a', { class: 'muted small', href: '#/g/' + g.id + '/history', text: '기록 전체 보기' })),
    last.length
      ? el('ul', { class: 'list' }, last.map(h => el('li', null,
          el('span', { class: 'badge' + (h.kind === 'dessert' ? ' brand' : ''), text: kindLabel(h.kind) }),
          el('span', { class: 'grow title', text: h.name }),
          el('span', { class: 'cnt', text: h.d === today ? '오늘' : dayLabel(h.d) }))))
      : el('p', { class: 'muted small', text: '아직 확정한 곳이 없습니다.' }),
    el('p', { class: 'help', text: '구성원 ' + st.members.length + '명 · 싫어요가 ' + st.group.resp_threshold + '개 모이면 누구나 다시 뽑을 수 있습니다' }));
}

/* Beside a confirmed draw (the result card already names the place): the way to
   name the place actually found, when the unvisited place was confirmed. */
export function todayCard(g, conf) {
  if (!isNew(conf.name) || conf.changed_from) return [];
  return el('section', { class: 'card today' },
    el('p', { class: 'muted small', text: dayLabel(conf.d) + ' · 오늘의 ' + kindLabel(conf.kind) }),
    renameForm(g, conf, '실제로 간 곳의 이름을 적으면 기록과 목록에 남습니다.'));
}


/* The places of the shown kind that are closed today, by name. */
export function closedToday(st) {
  const w = (new Date(nowDay(st) + 'T00:00:00Z').getUTCDay() + 6) % 7 + 1;   // ISO weekday, Monday 1
  return st.rests.filter(r => r.kind === st.kind && (r.closed || []).includes(w)).map(r => r.name);
}

export function poolCard(g) {
  const st = g.state, grp = st.group, names = nextPool(st, g.category);
  const notes = [];
  if (grp.exclude_week) notes.push('이번 주에 간 곳은 빠집니다');
  if (grp.recent_days) notes.push('최근 ' + grp.recent_days + '일 동안 간 곳은 빠집니다');
  const closed = closedToday(st);
  if (closed.length) notes.push('오늘 휴무: ' + closed.join(', '));
  if (grp.include_new && !g.category) notes.push('‘' + S.me.new_name + '’도 후보입니다');
  if (g.category) notes.push('카테고리 ‘' + g.category + '’만');
  return el('section', { class: 'card' },
    // With a draw on the screen, the filter's pool is the next draw's, not the one shown.
    el('div', { class: 'card-head' }, el('h2', { text: st.spin && !st.confirmed ? '다음 뽑기의 후보' : '오늘의 후보' }),
      el('span', { class: 'muted', text: names.length + '곳' })),
    notes.length ? el('p', { class: 'muted small', text: notes.join(' · ') }) : null,
    names.length
      ? el('ul', { class: 'chips' }, names.map(n => el('li', { class: 'chip' + (isNew(n) ? ' new' : ''), text: n })))
      : el('p', { class: 'empty', text: '후보가 없습니다.' }));
}

