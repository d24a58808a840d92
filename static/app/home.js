// The home screen (my groups, join, create, addresses) and the invitation's join screen.
import { post } from './api.js';
import { el, fill } from './dom.js';
import { act, copyButton, toast } from './feedback.js';
import { whoAmI } from './format.js';
import { msgLine, screenTitle, textField } from './forms.js';
import { go, loadMe, setTitle } from './nav.js';
import { GROUP_KEY, remembered, S } from './state.js';

/* The join form; with a code (from an invite link) it is filled in and says so. */
function joinForm(code) {
  const jc = textField('공유코드', { value: code, maxlength: 12, autocomplete: 'off', autocapitalize: 'characters', spellcheck: 'false', placeholder: '예) K7QM2X', class: 'code' });
  const jn = textField('내 별명', { maxlength: 20, placeholder: '비워 두면 ‘손님’', autocomplete: 'nickname' });
  const jmsg = msgLine();
  const jbtn = el('button', { type: 'submit', class: 'btn primary', text: '참여하기' });
  const form = el('form', { class: 'card' + (code ? ' notice' : ''), novalidate: true },
    el('h2', { text: code ? '초대받은 그룹에 참여하기' : '공유코드로 참여하기' }),
    code ? el('p', { class: 'muted', text: '공유코드가 채워져 있습니다. 별명을 적고 참여하세요.' }) : null,
    el('div', { class: 'row fill' }, jc.wrap, jn.wrap), jbtn, jmsg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    // A nick another member holds is refused before joining: the person picks another one here.
    const res = await act(jbtn, () => post('/api/join', { code: jc.input.value, nick: jn.input.value, unique_nick: true }), jmsg);
    if (!res) { if (/별명/.test(jmsg.textContent)) jn.input.select(); return; }
    await loadMe();
    toast('그룹에 참여했습니다');
    go('#/g/' + res.group_id);
  });
  return { form, nick: jn.input };
}

/* An invite link (/j/CODE) shows nothing but the join form: the guest came to join this one group. */
export function renderJoin(main, code) {
  const me = S.me;
  const known = me.groups.find(g => g.code === code);
  if (known) { go('#/g/' + known.id); return; }
  setTitle('초대');
  const j = joinForm(code);
  fill(main, el('div', { class: 'narrow' },
    el('section', { class: 'hero' }, screenTitle(me.title),
      el('p', { class: 'muted', text: '동료가 점심 그룹에 초대했습니다. 함께 뽑고, 좋아요가 싫어요보다 많으면 확정합니다.' })),
    j.form,
    el('p', { class: 'small' }, el('a', { href: '#/', text: '첫 화면으로' }))));
  j.nick.focus();
}

export function renderHome(main) {
  const me = S.me;
  setTitle('');
  // The group last open here comes first.
  const last = Number(remembered(GROUP_KEY));
  const groups = [...me.groups].sort((a, b) => (b.id === last) - (a.id === last));

  const mine = el('section', { class: 'card' },
    el('div', { class: 'card-head' }, el('h2', { text: '내 그룹' }), el('span', { class: 'muted', text: me.groups.length ? me.groups.length + '개' : '' })),
    groups.length
      ? groups.map(g => el('a', { class: 'group-link', href: '#/g/' + g.id },
          el('span', { class: 'avatar', 'aria-hidden': 'true', text: [...g.name][0] || '?' }),
          el('span', { class: 'grow' }, el('strong', { text: g.name }), el('br'),
            el('span', { class: 'muted small', text: whoAmI(g.nick, g.role) + ' · 코드 ' + g.code })),
          el('span', { class: 'go', 'aria-hidden': 'true', text: '›' })))
      : el('p', { class: 'empty', text: '아직 참여한 그룹이 없습니다. 초대받은 공유코드로 참여하거나 새 그룹을 만들어 보세요.' }));

  const join = joinForm('').form;

  // Create
  let create;
  if (me.open_create || me.is_admin) {
    const cn = textField('그룹 이름', { maxlength: 30, placeholder: '예) 개발팀 점심', required: true });
    const ck = textField('내 별명', { maxlength: 20, placeholder: '비워 두면 ‘방장’', autocomplete: 'nickname' });
    const cmsg = msgLine();
    const cbtn = el('button', { type: 'submit', class: 'btn primary', text: '그룹 만들기' });
    create = el('form', { class: 'card', novalidate: true }, el('h2', { text: '새 그룹 만들기' }),
      el('p', { class: 'muted small', text: '만든 사람이 방장이 됩니다. 만든 뒤 공유코드나 QR 코드로 동료를 초대하세요.' }),
      el('div', { class: 'row fill' }, cn.wrap, ck.wrap), cbtn, cmsg);
    create.addEventListener('submit', async e => {
      e.preventDefault();
      const res = await act(cbtn, () => post('/api/group', { name: cn.input.value, nick: ck.input.value }), cmsg);
      if (!res) return;
      await loadMe();
      toast('그룹을 만들었습니다. 공유코드: ' + res.code);
      go('#/g/' + res.group_id + '/info');
    });
  } else {
    create = el('section', { class: 'card' }, el('h2', { text: '새 그룹 만들기' }),
      el('p', { class: 'muted', text: '이 라들휠에서는 관리자만 그룹을 만들 수 있습니다. 관리자에게 공유코드를 받아 참여하세요.' }));
  }

  // Addresses for colleagues
  const urls = [];
  if (me.urls.public) urls.push([me.urls.public, '공개 주소']);
  for (const u of me.urls.lan) urls.push([u, '사내 네트워크']);
  const addr = el('section', { class: 'card' }, el('h2', { text: '동료가 접속할 주소' }),
    urls.length
      ? el('ul', { class: 'list url-list' }, urls.map(([u, what]) => el('li', null,
          el('span', { class: 'grow' }, el('code', { text: u }), el('br'), el('span', { class: 'muted small', text: what })),
          copyButton(() => u, '복사', '주소를 복사했습니다', u + ' 복사'))))
      : el('p', { class: 'muted', text: '이 PC의 네트워크 주소를 찾지 못했습니다. 지금 브라우저 주소창의 주소를 알려 주세요.' }),
    el('p', { class: 'help', text: '같은 사무실 네트워크의 PC나 휴대폰 브라우저에서 이 주소를 열면 됩니다.' }));

  const hero = el('section', { class: 'hero' }, screenTitle(me.title),
    el('p', { class: 'muted', text: '오늘 뭐 먹지? 그룹이 함께 뽑고, 좋아요가 싫어요보다 많으면 확정합니다.' }));
  fill(main, hero, el('div', { class: 'grid two' }, mine, el('div', { class: 'stack' }, join, create), addr));
}
