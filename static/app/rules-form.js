// The group's draw rules for its manager: places left out after a visit, the lunch time, the likes a confirmation waits for.
import { post } from './api.js';
import { el } from './dom.js';
import { act, toast } from './feedback.js';
import { msgLine, textField } from './forms.js';
import { fetchState } from './group-state.js';

/* A number field's value, or the current one when left empty; the server refuses what is out of range. */
function numberOr(input, current) {
  const t = input.value.trim();
  return t === '' ? current : Number(t);
}

export function rulesCard(g) {
  const grp = g.state.group;
  const recent = textField('최근 며칠 동안 간 곳은 빼기', { type: 'number', min: 0, max: 30, step: 1, value: grp.recent_days || 0, inputmode: 'numeric' },
    '0에서 30까지. 3이면 오늘을 포함해 최근 3일 동안 간 곳이 후보에서 빠집니다. 0이면 쓰지 않습니다.');
  const lunch = textField('점심시간', { type: 'time', value: grp.lunch_at || '', step: 60 },
    '정해 두면 30분 전부터 모두의 화면에 남은 시간이 나오고, 그 시각에 한 번 알립니다. 비우면 알리지 않습니다.');
  const likes = textField('확정에 필요한 좋아요 수', { type: 'number', min: 0, max: 20, step: 1, value: grp.confirm_min_likes || 0, inputmode: 'numeric' },
    '0에서 20까지. 0이면 좋아요가 싫어요보다 많기만 하면 확정할 수 있습니다.');
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary', text: '규칙 저장' });
  const form = el('form', { class: 'card rules-form', novalidate: true }, el('h2', { text: '뽑기 규칙' }), recent.wrap, lunch.wrap, likes.wrap, btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const body = { recent_days: numberOr(recent.input, grp.recent_days), lunch_at: lunch.input.value.slice(0, 5),
      confirm_min_likes: numberOr(likes.input, grp.confirm_min_likes) };
    const ok = await act(btn, () => post('/api/g/' + g.id + '/rules', body), msg);
    if (!ok) return;
    toast('뽑기 규칙을 저장했습니다');
    g.ui.rules._key = null;
    fetchState(g);
  });
  return form;
}
