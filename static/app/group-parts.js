// Pieces more than one group tab uses: naming a visit, download links.
import { post } from './api.js';
import { el } from './dom.js';
import { act, toast } from './feedback.js';
import { msgLine, textField } from './forms.js';
import { fetchState } from './group-state.js';

/* With onCancel, the form has a 취소 button (and Escape) that hands it back. */
export function renameForm(g, visit, lead, onCancel) {
  const st = g.state;
  const listId = 'rn-cats-' + visit.id;
  const name = textField('간 곳의 이름', { maxlength: 30, required: true, 'data-fk': 'rn-name-' + visit.id });
  const cat = textField('카테고리 (선택)', { maxlength: 20, list: listId, 'data-fk': 'rn-cat-' + visit.id });
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary', text: '이름 저장' });
  const cancel = onCancel ? el('button', { type: 'button', class: 'btn', 'data-local': true, text: '취소', onclick: onCancel }) : null;
  const form = el('form', { novalidate: true }, el('p', { class: 'small', text: lead }),
    el('div', { class: 'row fill' }, name.wrap, cat.wrap),
    el('datalist', { id: listId }, st.presets.map(p => el('option', { value: p }))), el('div', { class: 'row' }, btn, cancel), msg);
  if (onCancel) form.addEventListener('keydown', e => { if (e.key === 'Escape') { e.preventDefault(); onCancel(); } });
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const ok = await act(btn, () => post('/api/g/' + g.id + '/rename', { visit_id: visit.id, name: name.input.value, category: cat.input.value }), msg);
    if (!ok) return;
    toast('이름을 붙였습니다: ' + name.input.value.trim());
    if (form.contains(document.activeElement)) document.activeElement.blur();
    fetchState(g);
  });
  return form;
}

/* The group's whole list or history as a workbook or CSV. */
export function downloadLinks(g, what, label) {
  const base = '/api/g/' + g.id + '/' + what;
  return el('div', { class: 'row', style: 'margin-top:12px' }, el('span', { class: 'muted small', text: label }),
    el('a', { href: base + '.xlsx', download: '', text: '엑셀' }),
    el('a', { href: base + '.csv', download: '', text: 'CSV' }));
}

