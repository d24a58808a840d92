// Filling the list: one place by hand, a file upload, pasted text.
import { api, post } from './api.js';
import { el, enc } from './dom.js';
import { act, say } from './feedback.js';
import { trimWs } from './format.js';
import { msgLine, textField } from './forms.js';
import { catSuggestions } from './group-list-parts.js';
import { showPreview } from './group-list-import.js';
import { fetchState } from './group-state.js';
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
    // Each place starts afresh: a category left standing would quietly go to the next one.
    name.input.value = ''; cat.input.value = ''; memo.input.value = '';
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
  const ubtn = el('button', { type: 'submit', class: 'btn primary', text: '파일 미리 보기' });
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
  // Each source is first previewed in the box below, then imported as shown.
  const box = el('div', { class: 'import-box' });
  up.addEventListener('submit', async e => {
    e.preventDefault();
    const f = file.files && file.files[0];
    if (!f) { say(umsg, '올릴 파일을 먼저 고르세요', 'err'); file.focus(); return; }
    const bytes = await f.arrayBuffer();
    const source = {
      label: f.name, defaultKind: 'meal',
      request: steer => api('/api/g/' + g.id + '/upload?name=' + enc(f.name) + steering(steer), { method: 'POST', raw: bytes }),
      done: () => { file.value = ''; chosen.textContent = '선택한 파일 없음'; },
    };
    await showPreview(g, source, ubtn, umsg, box);
  });

  // Pasted text, read like a TSV file.
  const text = textField('붙여넣기', { tag: 'textarea', rows: 4, placeholder: '엑셀에서 복사해 붙여넣거나 한 줄에 한 곳씩 적으세요.\n김밥천국\t분식\t참치김밥이 맛있음\n본죽', 'data-fk': 'paste' },
    '구분이 없는 줄은 ' + quoted(kindLabel(g.kind), '로') + ' 들어갑니다.');
  const pmsg = msgLine();
  const pbtn = el('button', { type: 'submit', class: 'btn', text: '붙여넣은 목록 미리 보기' });
  const paste = el('form', { novalidate: true }, text.wrap, pbtn, pmsg);
  paste.addEventListener('submit', async e => {
    e.preventDefault();
    const value = text.input.value;
    const source = {
      label: '', defaultKind: g.kind,
      request: steer => post('/api/g/' + g.id + '/paste', { text: value, kind: g.kind, ...steer }),
      done: () => { text.input.value = ''; },
    };
    await showPreview(g, source, pbtn, pmsg, box);
  });
  return el('section', { class: 'card' }, el('h2', { text: '한꺼번에 넣기' }), up, el('hr', { style: 'border:0;border-top:1px solid var(--line);margin:16px 0' }), paste, box);
}

/* The upload's query for a preview or a steered import; empty for a plain one. */
function steering(steer) {
  let q = '';
  if (steer.preview) q += '&preview=1';
  if (steer.columns) q += '&columns=' + enc(steer.columns);
  if (steer.skip_first !== undefined) q += '&skip_first=' + (steer.skip_first ? '1' : '0');
  return q;
}
