// List codes: making one of this group's list, importing one from another group.
import { get, post } from './api.js';
import { el, fill } from './dom.js';
import { act, copyButton } from './feedback.js';
import { msgLine, textField } from './forms.js';
import { runImport } from './group-list-parts.js';

export function shareCard(g) {
  const st = g.state;
  const out = el('div');
  const emsg = msgLine();
  const ebtn = el('button', { type: 'button', class: 'btn', text: '목록 공유코드 만들기' });
  ebtn.addEventListener('click', async () => {
    const res = await act(ebtn, () => get('/api/g/' + g.id + '/export'), emsg);
    if (!res) return;
    const ta = el('textarea', { class: 'code', readonly: true, rows: 3, value: res.code, 'aria-label': '목록 공유코드' });
    fill(out, el('p', { class: 'small', text: res.count + '곳이 담긴 코드입니다. 다른 그룹의 ‘목록 가져오기’에 붙여넣으세요.' }), ta,
      el('div', { class: 'row', style: 'margin-top:8px' }, copyButton(() => res.code, '코드 복사', '목록 공유코드를 복사했습니다')));
    ta.focus();
    ta.select();
  });
  const parts = [el('h2', { text: '목록 공유코드' }),
    el('p', { class: 'muted small', text: '이 그룹의 목록을 한 줄짜리 코드로 만들어 다른 그룹(다른 라들휠의 그룹도 됩니다)으로 옮길 수 있습니다.' }),
    ebtn, emsg, out];
  if (st.can_edit) {
    const code = textField('목록 가져오기', { tag: 'textarea', rows: 3, class: 'code', placeholder: 'LW2.로 시작하는 코드를 붙여넣으세요', 'data-fk': 'import' });
    const imsg = msgLine();
    const ibtn = el('button', { type: 'submit', class: 'btn', text: '가져오기' });
    const form = el('form', { novalidate: true, style: 'margin-top:16px' }, code.wrap, ibtn, imsg);
    form.addEventListener('submit', async e => {
      e.preventDefault();
      const res = await runImport(g, ibtn, imsg, () => post('/api/g/' + g.id + '/import', { code: code.input.value }), null, null);
      if (!res) return;
      code.input.value = '';
    });
    parts.push(form);
  }
  return el('section', { class: 'card' }, parts);
}
