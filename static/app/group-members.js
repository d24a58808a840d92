// The group's members: who is who ("나" marks this browser's entry), changing
// one's own nick, and for 방장 or an administrator removing a member and handing
// 방장 on. Members are named to the server by their keys, never by visitor ids.
import { post } from './api.js';
import { el } from './dom.js';
import { act, ask, toast } from './feedback.js';
import { msgLine, textField } from './forms.js';
import { fetchState } from './group-state.js';
import { quoted } from './josa.js';
import { loadMe } from './nav.js';

export const membersKey = st => JSON.stringify([st.members, st.member_keys, st.me, st.manage]);

export function membersCard(g) {
  const st = g.state, keys = st.member_keys || [];
  const items = st.members.map((m, i) => {
    const key = keys[i], me = key !== undefined && key === st.me;
    const tools = [];
    if (st.manage && !me && key !== undefined) {
      if (m.role !== 'owner') tools.push(el('button', { type: 'button', class: 'btn small', 'data-fk': 'hand-' + key, text: '방장 넘기기',
        'aria-label': quoted(m.nick, '에게') + ' 방장 넘기기', onclick: e => handOver(g, e.currentTarget, m, key) }));
      tools.push(el('button', { type: 'button', class: 'btn small danger', 'data-fk': 'kick-' + key, text: '내보내기',
        'aria-label': quoted(m.nick, '을') + ' 내보내기', onclick: e => removeMember(g, e.currentTarget, m, key) }));
    }
    return el('li', { class: me ? 'me' : null },
      el('span', { class: 'avatar', 'aria-hidden': 'true', text: [...m.nick][0] || '?' }),
      el('div', { class: 'grow' }, el('span', { class: 'title' }, el('span', { text: m.nick }),
        me ? el('span', { class: 'badge good', text: '나' }) : null,
        m.role === 'owner' ? el('span', { class: 'badge brand', text: '방장' }) : null)),
      tools.length ? el('div', { class: 'row' }, tools) : null);
  });
  return el('section', { class: 'card' },
    el('div', { class: 'card-head' }, el('h2', { text: '구성원' }), el('span', { class: 'muted', text: st.members.length + '명' })),
    el('ul', { class: 'list member-list' }, items),
    nickForm(g));
}

function nickForm(g) {
  const st = g.state;
  const i = (st.member_keys || []).indexOf(st.me);
  const nick = textField('내 별명', { maxlength: 20, value: i >= 0 ? st.members[i].nick : '', autocomplete: 'nickname', 'data-fk': 'my-nick' },
    '같은 그룹 안에서 다른 사람과 겹치지 않는 별명을 쓰세요.');
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn', 'data-fk': 'my-nick-save', text: '별명 바꾸기' });
  const form = el('form', { class: 'nick-form', novalidate: true }, nick.wrap, btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const ok = await act(btn, () => post('/api/g/' + g.id + '/nick', { nick: nick.input.value }), msg);
    if (!ok) { nick.input.select(); return; }
    await loadMe().catch(() => {});
    toast('별명을 바꿨습니다');
    fetchState(g);
  });
  return form;
}

async function removeMember(g, btn, m, key) {
  const yes = await ask(quoted(m.nick, '을') + ' 이 그룹에서 내보낼까요?', { ok: '내보내기', danger: true,
    detail: '투표와 기록은 그대로 남습니다. 내보낸 사람도 공유코드로 다시 참여할 수 있습니다.' });
  if (!yes) return;
  if (!await act(btn, () => post('/api/g/' + g.id + '/remove_member', { member: key }))) return;
  toast(quoted(m.nick, '을') + ' 내보냈습니다');
  fetchState(g);
}

async function handOver(g, btn, m, key) {
  const yes = await ask(quoted(m.nick, '에게') + ' 방장을 넘길까요?', { ok: '방장 넘기기',
    detail: '지금 방장은 구성원이 됩니다. 관리자는 넘긴 뒤에도 그룹을 관리할 수 있습니다.' });
  if (!yes) return;
  if (!await act(btn, () => post('/api/g/' + g.id + '/hand_over', { member: key }))) return;
  await loadMe().catch(() => {});
  toast(quoted(m.nick, '에게') + ' 방장을 넘겼습니다');
  fetchState(g);
}
