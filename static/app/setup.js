// The first-run setup screen.
import { post } from './api.js';
import { el, fill } from './dom.js';
import { act, toast } from './feedback.js';
import { msgLine, screenTitle } from './forms.js';
import { go, loadMe, render, setTitle } from './nav.js';
import { settingsFields } from './settings-form.js';
import { S } from './state.js';

export function renderSetup(main) {
  setTitle('초기 설정');
  const me = S.me;
  if (!me.is_local) {
    fill(main, el('div', { class: 'narrow' },
      el('section', { class: 'card notice' },
        screenTitle('초기 설정이 아직 끝나지 않았습니다', 'h1'),
        el('p', { text: '라들휠을 설치한 PC에서 브라우저로 이 페이지를 열어 초기 설정을 먼저 해 주세요. 설정이 끝나면 이 화면에서 그룹을 만들거나 참여할 수 있습니다.' }),
        el('p', { class: 'muted small', text: '이 기기의 주소: ' + me.ip }),
        el('button', { type: 'button', class: 'btn', text: '다시 확인', onclick: async e => { if (await act(e.currentTarget, loadMe)) render(); } }))));
    return;
  }
  const f = settingsFields({ title: me.title, admin_ips: '', public_url: '', open_create: true });
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary big', text: '설정 마치기' });
  const form = el('form', { class: 'card', novalidate: true }, f.nodes, btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    if (!await f.pinAgreed()) return;
    const ok = await act(btn, () => post('/api/setup', f.body()), msg);
    if (!ok) return;
    await loadMe();
    toast('초기 설정을 마쳤습니다. 이제 그룹을 만들어 보세요');
    go('#/');
  });
  fill(main, el('div', { class: 'narrow' },
    el('section', { class: 'hero' }, screenTitle('라들휠에 오신 것을 환영합니다'),
      el('p', { class: 'muted', text: '처음 한 번만 하는 설정입니다. 나중에 ‘관리’ 화면에서 언제든 바꿀 수 있습니다.' })),
    form));
  f.title.input.focus();
}
