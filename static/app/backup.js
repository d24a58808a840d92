// The administration's backups section, loaded on first use: a copy now, the automatic copies, a way back.
import { api, post } from './api.js';
import { el, enc } from './dom.js';
import { act, ask, errText, say, toast } from './feedback.js';
import { dayLabel } from './format.js';
import { emptyNote, msgLine } from './forms.js';
import { quoted } from './josa.js';
import { loadMe, render } from './nav.js';
import { S } from './state.js';

/* The "백업" section: a copy to download now, the automatic copies with a way back to
   each, and a way back to a file kept elsewhere. Every way back first keeps the
   current state as a copy of its own, which the confirmation says. */
const COPY_KINDS = { daily: '자동', delgroup: '그룹 지우기 전', restore: '되돌리기 전' };
function sizeText(n) { return n >= 1048576 ? (n / 1048576).toFixed(1) + ' MB' : Math.max(1, Math.round(n / 1024)) + ' KB'; }
function copyTime(t) { return dayLabel(String(t).slice(0, 10)) + ' ' + String(t).slice(11); }
async function restoreFrom(btn, question, send) {
  const yes = await ask(question, { ok: '되돌리기', danger: true,
    detail: '지금의 그룹, 목록, 뽑기, 방문 기록과 설정이 모두 이 백업의 내용으로 바뀝니다. 바뀌기 전의 지금 상태는 백업 목록에 ‘되돌리기 전’ 백업으로 남으므로 다시 되돌릴 수 있습니다.' });
  if (!yes) return;
  const r = await act(btn, send);
  if (!r) return;
  toast(r.kept ? '되돌렸습니다. 되돌리기 전 상태는 ' + r.kept + ' 백업으로 남았습니다'
    : '되돌렸습니다. 되돌리기 전 상태는 백업하지 못했습니다: ' + r.copy_error);
  S.g = null;
  await loadMe().catch(() => {});
  render();
}
/* A deletion copy names the group it was taken for; the others say why they were taken. */
function copyKind(c) {
  if (c.kind === 'delgroup' && c.group) return quoted(c.group.name, '') + ' 그룹 지우기 전';
  return COPY_KINDS[c.kind] || c.kind;
}
/* One deleted group back from its copy; every other group stays as it is now. */
async function restoreGroup(btn, c) {
  const yes = await ask(quoted(c.group.name, '') + ' 그룹만 되살릴까요?', { ok: '이 그룹만 되살리기',
    detail: '이 백업에 있던 이 그룹의 구성원, 목록, 뽑기와 방문 기록이 돌아옵니다. 다른 그룹은 지금 그대로 둡니다.' });
  if (!yes) return;
  const r = await act(btn, () => post('/api/admin/restore_group', { name: c.name, group_id: c.group.id }));
  if (!r) return;
  toast(quoted(r.name, '') + ' 그룹을 되살렸습니다');
  await loadMe().catch(() => {});
  render();
}
export function backupCard(b) {
  const card = el('section', { class: 'card', style: 'margin-top:16px' }, el('div', { class: 'card-head' }, el('h2', { text: '백업' }),
    el('a', { class: 'btn small primary', href: '/api/admin/backup', download: '', text: '지금 백업 내려받기' })));
  if (b instanceof Error) { card.appendChild(el('p', { class: 'form-msg err', text: '백업 목록을 불러오지 못했습니다. ' + errText(b) })); return card; }
  card.appendChild(el('p', { class: 'muted small', text: '서버를 켤 때와 매일 처음 기록할 때, 그룹을 지우거나 되돌리기 직전에 자동으로 백업합니다. 최근 ' +
    b.keep_daily + '일치와 지우기·되돌리기 직전 ' + b.keep_actions + '개를 보관합니다. 위치: ' + b.dir }));
  if (b.failure) card.appendChild(el('p', { class: 'form-msg err', role: 'alert', text: '자동 백업이 실패했습니다 (' + copyTime(b.failure.at.slice(0, 16)) + '): ' + b.failure.message }));
  card.appendChild(b.backups.length ? el('div', { class: 'table-wrap' }, el('table', null,
    el('thead', null, el('tr', null, el('th', { text: '시각' }), el('th', { text: '종류' }), el('th', { class: 'num', text: '그룹' }), el('th', { class: 'num', text: '크기' }), el('th', null, el('span', { class: 'sr-only', text: '되돌리기' })))),
    el('tbody', null, b.backups.map(c => el('tr', null,
      el('td', { text: copyTime(c.time) }), el('td', { text: copyKind(c) }),
      el('td', { class: 'num', text: c.groups === null ? '?' : c.groups }), el('td', { class: 'num', text: sizeText(c.size) }),
      el('td', { class: 'num' }, el('div', { class: 'row end' },
        c.kind === 'delgroup' && c.group ? el('button', { type: 'button', class: 'btn small', 'data-fk': 'restore-group-' + c.name,
          'aria-label': '이 그룹만 되살리기: ' + c.group.name + ', ' + copyTime(c.time), text: '이 그룹만 되살리기', onclick: e => restoreGroup(e.currentTarget, c) }) : null,
        el('button', { type: 'button', class: 'btn small danger', 'aria-label': '이 시점으로 되돌리기: ' + copyTime(c.time), text: '이 시점으로 되돌리기',
          onclick: e => restoreFrom(e.currentTarget, copyTime(c.time) + ' 시점으로 되돌릴까요?', () => api('/api/admin/restore?name=' + enc(c.name), { method: 'POST', raw: '' })) })))))))) : emptyNote('아직 자동 백업이 없습니다.'));

  const file = el('input', { type: 'file', id: 'restore-file', class: 'file-input', accept: '.db,.sqlite,.sqlite3,application/vnd.sqlite3,application/x-sqlite3' });
  const chosen = el('span', { class: 'muted small', text: '고른 파일 없음' });
  file.addEventListener('change', () => { chosen.textContent = file.files && file.files[0] ? file.files[0].name : '고른 파일 없음'; });
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn danger', text: '백업 파일에서 되돌리기' });
  const form = el('form', { novalidate: true, style: 'margin-top:14px' },
    el('div', { class: 'field' }, el('span', { class: 'label', text: '백업 파일 (.db)' }),
      el('div', { class: 'row' }, file, el('label', { for: 'restore-file', class: 'btn small', text: '파일 고르기' }), chosen),
      el('p', { class: 'help', text: '‘지금 백업 내려받기’로 받아 둔 파일이나 백업 폴더의 파일을 고르세요.' })),
    btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    const f = file.files && file.files[0];
    if (!f) { say(msg, '되돌릴 백업 파일을 고르세요', 'err'); return; }
    await restoreFrom(btn, '‘' + f.name + '’ 파일의 내용으로 되돌릴까요?', async () => api('/api/admin/restore', { method: 'POST', raw: await f.arrayBuffer() }));
  });
  card.appendChild(form);
  return card;
}
