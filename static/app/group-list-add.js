// Filling the list: one place by hand, a file upload, pasted text.
import { api, post } from './api.js';
import { el, enc } from './dom.js';
import { act, say } from './feedback.js';
import { trimWs } from './format.js';
import { msgLine, textField } from './forms.js';
import { catSuggestions, runImport } from './group-list-parts.js';
import { fetchState } from './group-state.js';
import { decodeUpload, importItems } from './import-text.js';
import { quoted } from './josa.js';
import { isNew, kindLabel } from './state.js';

export function addCard(g) {
  const st = g.state;
  const name = textField('이름', { maxlength: 30, required: true, placeholder: g.kind === 'dessert' ? '예) 동네카페' : '예) 김밥천국', 'data-fk': 'add-name' });
  const cat = textField('카테고리 (선택)', { maxlength: 20, list: 'cats-add', 'data-fk': 'add-cat' });
  const memo = textField('설명 (선택)', { maxlength: 60, placeholder: '예) 점심 특선 9,000원', 'data-fk': 'add-memo' });
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary', text: kindLabel(g.kind) + '에 추가' });
  const form = el('form', { class: 'card', novalidate: true }, el('h2', { text: '한 곳 추가' }), name.wrap,
    el('div', { class: 'row fill' }, cat.wrap, memo.wrap),
    el('datalist', { id: 'cats-add' }, catSuggestions(st).map(c => el('option', { value: c }))), btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const n = [...trimWs(name.input.value)].slice(0, 30).join('');
    // The page knows its own list: a name already there is said so plainly, without asking the server.
    const have = g.state.rests.find(r => r.kind === g.kind && r.name === n);
    if (!n) { say(msg, '식당 이름을 입력하세요', 'err'); name.input.focus(); return; }
    if (have) {
      say(msg, isNew(n) ? quoted(n, '은') + ' 기본 후보라 따로 추가할 수 없습니다' : quoted(n, '은') + ' 이미 ' + kindLabel(g.kind) + ' 목록에 있습니다', 'err');
      name.input.select();
      return;
    }
    const ok = await act(btn, () => post('/api/g/' + g.id + '/add', { name: name.input.value, kind: g.kind, category: cat.input.value, memo: memo.input.value }), msg);
    if (!ok) return;
    say(msg, quoted(n, '을') + ' 추가했습니다', 'ok');
    name.input.value = ''; memo.input.value = '';
    name.input.focus();
    fetchState(g);
  });
  return form;
}

export function bulkCard(g) {
  // File upload: the file's bytes go to the server as they are.
  const file = el('input', { type: 'file', id: 'up-file', class: 'file-input', 'aria-describedby': 'up-name up-help',
    accept: '.csv,.tsv,.txt,.xlsx,.xlsm,text/csv,text/tab-separated-values,text/plain,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
  const chosen = el('span', { class: 'muted small', id: 'up-name', text: '선택한 파일 없음' });
  file.addEventListener('change', () => { chosen.textContent = file.files && file.files[0] ? file.files[0].name : '선택한 파일 없음'; });
  const umsg = msgLine();
  const ubtn = el('button', { type: 'submit', class: 'btn primary', text: '파일 올리기' });
  const up = el('form', { novalidate: true },
    el('div', { class: 'field' }, el('span', { class: 'label', text: '파일 (CSV, TSV, XLSX)' }),
      el('div', { class: 'row' }, file, el('label', { for: 'up-file', class: 'btn small', text: '파일 선택' }), chosen),
      el('p', { class: 'help', id: 'up-help', text: '한 줄에 한 곳: 이름, 구분(식사/디저트), 카테고리, 설명. 구분이 없으면 ‘식사’로 들어갑니다. 엑셀 97-2003(.xls)은 ‘Excel 통합 문서(.xlsx)’나 CSV로 저장해서 올리세요.' })),
    el('div', { class: 'row' }, ubtn,
      el('span', { class: 'muted small', text: '양식:' }),
      el('a', { href: '/template.xlsx', download: '', text: '엑셀' }),
      el('a', { href: '/template.csv', download: '', text: 'CSV' }),
      el('a', { href: '/template.tsv', download: '', text: 'TSV' })),
    umsg);
  up.addEventListener('submit', async e => {
    e.preventDefault();
    const f = file.files && file.files[0];
    if (!f) { say(umsg, '올릴 파일을 먼저 고르세요', 'err'); file.focus(); return; }
    const bytes = await f.arrayBuffer();
    // Workbooks are read by the server alone; text files the page can read as well.
    const items = /\.xls[xm]$/i.test(f.name) ? null : importItems(decodeUpload(bytes));
    const res = await runImport(g, ubtn, umsg, () => api('/api/g/' + g.id + '/upload?name=' + enc(f.name), { method: 'POST', raw: bytes }), items, 'meal', f.name + ': ');
    if (!res) return;
    file.value = '';
    chosen.textContent = '선택한 파일 없음';
  });

  // Pasted text, read like a TSV file.
  const text = textField('붙여넣기', { tag: 'textarea', rows: 4, placeholder: '엑셀에서 복사해 붙여넣거나 한 줄에 한 곳씩 적으세요.\n김밥천국\t분식\t참치김밥이 맛있음\n본죽', 'data-fk': 'paste' },
    '구분이 없는 줄은 ' + quoted(kindLabel(g.kind), '로') + ' 들어갑니다.');
  const pmsg = msgLine();
  const pbtn = el('button', { type: 'submit', class: 'btn', text: '붙여넣은 목록 추가' });
  const paste = el('form', { novalidate: true }, text.wrap, pbtn, pmsg);
  paste.addEventListener('submit', async e => {
    e.preventDefault();
    const value = text.input.value;
    const res = await runImport(g, pbtn, pmsg, () => post('/api/g/' + g.id + '/paste', { text: value, kind: g.kind }), importItems(value), g.kind);
    if (!res) return;
    text.input.value = '';
  });
  return el('section', { class: 'card' }, el('h2', { text: '한꺼번에 넣기' }), up, el('hr', { style: 'border:0;border-top:1px solid var(--line);margin:16px 0' }), paste);
}
