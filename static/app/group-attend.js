// Who is coming today, on the draw card: the two answers and the head-count with the names.
import { post } from './api.js';
import { el } from './dom.js';
import { act, announce } from './feedback.js';
import { fetchState } from './group-state.js';

const NOBODY = { going: [], mine: false, out: [], answered: false };

/* The state's attend member (empty before anyone answered). */
export function attendOf(st) { return (st && st.attend) || NOBODY; }

export function attendParts(g) {
  const a = attendOf(g.state);
  const answer = (going, label) => el('button', {
    type: 'button', class: 'btn small attend-btn ' + (going ? 'attend-yes' : 'attend-no'), 'data-fk': going ? 'attend-yes' : 'attend-no',
    'aria-pressed': String(a.answered && a.mine === going), text: label,
    onclick: async e => {
      const ok = await act(e.currentTarget, () => post('/api/g/' + g.id + '/attend', { going }));
      if (!ok) return;
      announce(going ? '오늘 같이 간다고 알렸습니다' : '오늘은 빠진다고 알렸습니다');
      await fetchState(g);
    },
  });
  const count = a.going.length ? a.going.length + '명 가요' : '아직 간다는 사람이 없습니다';
  return el('div', { class: 'attend', role: 'group', 'aria-label': '오늘 가는 사람' },
    el('div', { class: 'row' }, answer(true, '오늘 같이 가요'), answer(false, '오늘은 빠질게요'),
      el('span', { class: 'attend-count', text: count })),
    a.going.length ? el('p', { class: 'attend-names small muted', text: a.going.join(', ') }) : null,
    a.out.length ? el('p', { class: 'attend-out small muted', text: '빠짐: ' + a.out.join(', ') }) : null);
}
