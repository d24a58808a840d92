// The group tab: the invitation with its QR code, the members, the group's settings, leaving.
import { post } from './api.js';
import { add, el } from './dom.js';
import { act, ask, copyButton, errText, toast } from './feedback.js';
import { checkField, msgLine, screenTitle, textField } from './forms.js';
import { membersCard, membersKey } from './group-members.js';
import { fetchState } from './group-state.js';
import { go, loadMe } from './nav.js';
import { patch, stale } from './patch.js';
import { QR } from './qr.js';
import { rulesCard } from './rules-form.js';
import { inviteText, shareBase } from './share.js';
import { S, stopPoll } from './state.js';

/* ---------- group info tab ---------- */

export function mountInfo(g, body) {
  const u = g.ui;
  u.invite = el('div');
  u.members = el('div');
  u.settings = el('div');
  u.rules = el('div');
  u.leave = el('div');
  add(body, el('div', { class: 'grid two' }, u.invite, el('div', { class: 'stack' }, u.members, u.settings, u.rules, u.leave)));
}

export function updateInfo(g) {
  const u = g.ui, st = g.state;
  const link = shareBase() + '/j/' + st.group.code;
  const invite = inviteText(st.group.name, link, st.group.code);
  patch(u.invite, JSON.stringify([st.group.code, link, invite]), () => {
    let qr;
    try { qr = el('div', { class: 'qr' }, QR.svg(link, '참여 링크 QR 코드')); }
    catch (e) { qr = el('p', { class: 'muted', text: errText(e) }); }
    return el('section', { class: 'card' },
      screenTitle('동료 초대하기', 'h2'),
      el('div', { class: 'invite' }, qr,
        el('div', null,
          el('p', { class: 'muted small', text: '공유코드' }),
          el('p', { class: 'code-big', id: 'group-code', text: st.group.code }),
          el('p', { class: 'muted small', text: '참여 링크' }),
          el('p', { class: 'link-box', id: 'join-link', text: link }),
          el('div', { class: 'row' }, copyButton(() => st.group.code, '코드 복사', '공유코드를 복사했습니다'), copyButton(() => link, '링크 복사', '참여 링크를 복사했습니다')))),
      el('p', { class: 'help', text: '휴대폰 카메라로 QR 코드를 찍거나 링크를 열면 공유코드가 채워진 참여 화면이 나옵니다.' }),
      el('h3', { style: 'margin-top:14px', text: '단체방에 보낼 초대 문구' }),
      el('p', { class: 'link-box', id: 'invite-text', style: 'white-space:pre-line', text: invite }),
      el('div', { class: 'row' }, el('span', { class: 'spacer' }), (() => {
        const b = copyButton(() => invite, '초대 문구 복사', '초대 문구를 복사했습니다');
        b.classList.add('primary');
        return b;
      })()),
      /^https?:\/\/(localhost|127\.|\[::1\])/i.test(link)
        ? el('p', { class: 'form-msg err', text: '이 링크는 이 PC에서만 열립니다. 관리 화면에서 동료가 접속할 공개 주소를 정해 주세요.' }) : null);
  });
  patch(u.members, membersKey(st), () => membersCard(g));
  // Each card is drawn again only when what it shows changes: saving one keeps what is being typed in the other.
  const grp = st.group;
  patch(u.settings, JSON.stringify([st.manage, grp.name, grp.include_new, grp.exclude_week, grp.member_edit, grp.resp_threshold, S.me && S.me.new_name]),
    () => st.manage ? settingsCard(g) : []);
  patch(u.rules, JSON.stringify([st.manage, grp.recent_days, grp.lunch_at, grp.confirm_min_likes]), () => st.manage ? rulesCard(g) : []);
  patch(u.leave, JSON.stringify([st.role]), () => leaveCard(g));
}

function settingsCard(g) {
  const grp = g.state.group;
  const name = textField('그룹 이름', { value: grp.name, maxlength: 30 });
  const inc = checkField('‘' + S.me.new_name + '’도 후보에 넣기', grp.include_new, '아직 안 가본 곳을 가 보자는 뜻의 특별한 후보입니다. 카테고리를 고르면 빠집니다.');
  const exc = checkField('이번 주에 간 곳은 빼기', grp.exclude_week, '월요일부터 일요일까지 확정한 곳은 그 주 동안 후보에서 빠집니다.');
  const edit = checkField('구성원도 목록을 고칠 수 있음', grp.member_edit, '끄면 방장만 식당을 추가, 수정, 삭제할 수 있습니다.');
  const thr = textField('다시 뽑기에 필요한 싫어요 수', { type: 'number', min: 1, max: 20, step: 1, value: grp.resp_threshold, inputmode: 'numeric' }, '1에서 20까지. 방장은 싫어요가 없어도 다시 뽑을 수 있습니다.');
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary', text: '설정 저장' });
  const form = el('form', { class: 'card', novalidate: true }, el('h2', { text: '그룹 설정' }), name.wrap, inc.wrap, exc.wrap, edit.wrap, thr.wrap, btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const n = Number(thr.input.value);
    const body = { name: name.input.value, include_new: inc.input.checked, exclude_week: exc.input.checked, member_edit: edit.input.checked,
      resp_threshold: Number.isFinite(n) && thr.input.value.trim() !== '' ? Math.trunc(n) : grp.resp_threshold };
    const ok = await act(btn, () => post('/api/g/' + g.id + '/settings', body), msg);
    if (!ok) return;
    toast('그룹 설정을 저장했습니다');
    await loadMe().catch(() => {});
    stale(g.ui.settings);
    fetchState(g);
  });
  return form;
}

function leaveCard(g) {
  const st = g.state;
  const btn = el('button', { type: 'button', class: 'btn danger', text: '그룹 나가기' });
  btn.addEventListener('click', async () => {
    const yes = await ask('이 그룹에서 나갈까요?', { ok: '나가기', danger: true,
      detail: (st.role === 'owner' ? '방장이 나가면 이 그룹에는 방장이 없게 됩니다. ' : '') + '목록과 기록은 그룹에 남고, 공유코드로 언제든 다시 참여할 수 있습니다.' });
    if (!yes) return;
    const ok = await act(btn, () => post('/api/g/' + g.id + '/leave', {}));
    if (!ok) return;
    stopPoll();
    S.g = null;
    await loadMe().catch(() => {});
    toast('그룹에서 나왔습니다');
    go('#/');
  });
  return el('section', { class: 'card' }, el('h2', { text: '그룹 나가기' }),
    el('p', { class: 'muted small', text: '나가도 그룹의 목록과 기록은 지워지지 않습니다.' }), btn);
}

