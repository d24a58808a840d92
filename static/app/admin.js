// The administration screen, loaded on first use: login, settings, groups, usage statistics.
import { get, loadModule, post } from './api.js';
import { barChart, chartCard, drawCharts, hbarChart, tiles } from './charts.js';
import { el, fill } from './dom.js';
import { act, ask, errText, toast } from './feedback.js';
import { dayLabel } from './format.js';
import { emptyNote, msgLine, screenTitle, textField } from './forms.js';
import { loadMe, render, route, setTitle } from './nav.js';
import { settingsFields } from './settings-form.js';
import { S } from './state.js';

export async function renderAdmin(main) {
  setTitle('관리');
  const me = S.me;
  if (!me.is_admin) {
    const pin = textField('관리자 PIN', { type: 'password', autocomplete: 'current-password' });
    const msg = msgLine();
    const btn = el('button', { type: 'submit', class: 'btn primary', text: '로그인' });
    const form = el('form', { class: 'card', novalidate: true }, pin.wrap, btn, msg);
    form.addEventListener('submit', async e => {
      e.preventDefault();
      const ok = await act(btn, () => post('/api/admin/login', { pin: pin.input.value }), msg);
      if (!ok) { pin.input.select(); return; }
      await loadMe();
      toast('관리자로 로그인했습니다');
      render();
    });
    fill(main, el('div', { class: 'narrow' },
      el('section', { class: 'hero' }, screenTitle('관리자 로그인'),
        el('p', { class: 'muted', text: '라들휠을 설치한 PC나 등록된 관리자 주소에서는 PIN 없이 관리할 수 있습니다. 다른 PC에서는 관리자 PIN을 입력하세요.' })),
      form));
    pin.input.focus();
    return;
  }
  fill(main, el('p', { class: 'loading', text: '불러오는 중…' }));
  let a, s, bk;
  // The copies' list failing leaves the rest of the page usable.
  let backup = null;
  try {
    [a, s, bk, backup] = await Promise.all([get('/api/admin'), get('/api/admin/stats'), get('/api/admin/backups').catch(e => e),
      loadModule(import('./backup.js'), ['tables'], '백업 화면을 불러오지 못했습니다. 페이지를 새로 고친 뒤 다시 해 보세요').catch(e => { toast(errText(e), 'err'); return null; })]);
  }
  catch (e) {
    fill(main, el('div', { class: 'card' }, el('p', { class: 'form-msg err', text: errText(e) }), el('button', { type: 'button', class: 'btn', text: '다시 시도', onclick: () => render() })));
    return;
  }
  if (route().name !== 'admin') return;

  const f = settingsFields({ title: a.title, has_pin: a.has_pin, admin_ips: a.admin_ips.join(', '), public_url: a.public_url, open_create: a.open_create });
  const msg = msgLine();
  const btn = el('button', { type: 'submit', class: 'btn primary', text: '설정 저장' });
  // What the server found wrong at this moment (a disk running full), above everything else.
  const warnings = (a.warnings || []).map(w => el('p', { class: 'form-msg err', role: 'alert', text: w }));
  const form = el('form', { class: 'card', novalidate: true }, el('h2', { text: '설정' }),
    ...warnings,
    el('p', { class: 'muted small', text: a.has_pin ? '관리자 PIN이 정해져 있습니다.' : '관리자 PIN이 아직 없습니다. 다른 PC에서 관리하려면 정해 두세요.' }),
    f.nodes, btn, msg);
  form.addEventListener('submit', async e => {
    e.preventDefault();
    if (!await f.pinAgreed()) return;
    const ok = await act(btn, () => post('/api/admin/settings', f.body()), msg);
    if (!ok) return;
    await loadMe();
    toast('설정을 저장했습니다');
    render();
  });

  const groups = el('section', { class: 'card' },
    el('div', { class: 'card-head' }, el('h2', { text: '그룹' }), el('span', { class: 'muted', text: a.groups.length + '개' })),
    a.groups.length ? el('div', { class: 'table-wrap' }, el('table', null,
      el('thead', null, el('tr', null, el('th', { text: '이름' }), el('th', { text: '코드' }), el('th', { class: 'num', text: '구성원' }), el('th', { class: 'num', text: '식당' }), el('th', null, el('span', { class: 'sr-only', text: '삭제' })))),
      el('tbody', null, a.groups.map(gr => el('tr', null,
        el('td', { text: gr.name }), el('td', { class: 'code' }, el('code', { text: gr.code })),
        el('td', { class: 'num', text: gr.members }), el('td', { class: 'num', text: gr.rests }),
        el('td', { class: 'num' }, el('button', { type: 'button', class: 'btn small danger', 'aria-label': gr.name + ' 그룹 삭제', text: '삭제',
          onclick: async e => {
            const b = e.currentTarget;
            const yes = await ask('‘' + gr.name + '’ 그룹을 지울까요?', { ok: '그룹 지우기', danger: true, detail: '구성원, 목록, 뽑기와 방문 기록이 모두 지워집니다. 지우기 직전 상태는 아래 ‘백업’에서 되돌릴 수 있습니다.' });
            if (!yes) return;
            const ok = await act(b, () => post('/api/admin/delgroup', { group_id: gr.id }));
            if (!ok) return;
            toast(ok.copy_error ? '그룹을 지웠습니다: ' + gr.name + '. 지우기 전 상태는 백업하지 못했습니다: ' + ok.copy_error
              : '그룹을 지웠습니다: ' + gr.name);
            if (S.g && S.g.id === gr.id) S.g = null;
            await loadMe().catch(() => {});
            render();
          } }))))))) : emptyNote('아직 그룹이 없습니다.'));

  const t = s.totals;
  const days = s.daily.map(x => { const m = /^\d{4}-(\d{2})-(\d{2})$/.exec(x.d); return m ? (+m[1]) + '/' + (+m[2]) : x.d; });
  const charts = [
    chartCard('최근 14일', null, w => barChart('최근 14일 뽑기와 확정', days, [{ name: '뽑기', values: s.daily.map(x => x.spins), cls: 'b1' }, { name: '확정', values: s.daily.map(x => x.confirms), cls: 'b0' }], w)),
    chartCard('요일별 확정', null, w => barChart('요일별 확정', ['월', '화', '수', '목', '금', '토', '일'], [{ name: '확정', values: s.weekday, cls: 'b0' }], w)),
    chartCard('인기 있는 곳', '모든 그룹', w => s.top.length ? hbarChart('인기 있는 곳', s.top.map(x => ({ label: x.name, value: x.n })), w) : emptyNote('아직 기록이 없습니다.')),
  ];
  charts[0].insertBefore(el('p', { class: 'legend' }, el('span', null, el('i', { style: 'background:color-mix(in srgb, var(--brand) 35%, var(--surface-2))' }), '뽑기'), el('span', null, el('i', { style: 'background:var(--brand)' }), '확정')), null);
  const usage = el('section', { class: 'card' }, el('h2', { text: '그룹별 사용' }),
    s.groups.length ? el('div', { class: 'table-wrap' }, el('table', null,
      el('thead', null, el('tr', null, ['이름', '구성원', '뽑기', '확정', '마지막으로 뽑은 날'].map((h, i) => el('th', { class: i && i < 4 ? 'num' : null, text: h })))),
      el('tbody', null, s.groups.map(x => el('tr', null, el('td', { text: x.name }), el('td', { class: 'num', text: x.members }),
        el('td', { class: 'num', text: x.spins }), el('td', { class: 'num', text: x.confirms }), el('td', { text: x.last_d ? dayLabel(x.last_d) : '-' }))))))
      : emptyNote('아직 그룹이 없습니다.'));

  const statsBox = el('div', null,
    el('h2', { style: 'margin:22px 2px 10px', text: '사용 통계' }),
    tiles([['그룹', t.groups + '개'], ['사용자', t.members + '명'], ['식당', t.restaurants + '곳'], ['뽑기', t.spins + '번'], ['확정', t.confirms + '번'], ['오늘 뽑기', t.today_spins + '번']]),
    el('div', { class: 'grid two' }, charts, usage));
  // The installing PC is an administrator by its address; any other browser may have logged in with the PIN.
  const logout = me.is_local ? null : el('button', { type: 'button', class: 'btn small', text: '로그아웃' });
  if (logout) logout.addEventListener('click', () => adminLogout(logout));
  const logoutAll = el('button', { type: 'button', class: 'btn small', text: '모든 기기에서 로그아웃' });
  logoutAll.addEventListener('click', () => adminLogoutAll(logoutAll));
  fill(main,
    el('section', { class: 'hero' }, el('div', { class: 'row' }, screenTitle('관리'), el('span', { class: 'spacer' }), logoutAll, logout),
      el('p', { class: 'muted', text: '이 기기(' + me.ip + ')는 관리자입니다.' })),
    el('div', { class: 'grid two' }, form, groups),
    backup ? backup.backupCard(bk) : null,
    statsBox);
  drawCharts(statsBox);
}


/* Ends every PIN login, on every device, this one included: for a PIN that
   may have been seen or a phone that was lost. Addresses on the
   administrator list, and the installing PC, stay administrators. */
async function adminLogoutAll(btn) {
  const yes = await ask('모든 기기에서 관리자 로그아웃할까요?', { ok: '모두 로그아웃', danger: true, detail: 'PIN으로 들어온 모든 기기(이 기기 포함)가 다시 PIN을 입력해야 합니다. 이 PC와 등록된 관리자 주소는 계속 관리자입니다.' });
  if (!yes) return;
  const done = await act(btn, async () => {
    await post('/api/admin/logout_all', {});
    return loadMe();
  });
  if (!done) return;
  toast('모든 기기에서 로그아웃했습니다');
  render();
}

/* Ends a PIN login in this browser. The server forgets the session (so a copy
   of the token is worthless too) and drops the cookie; the cookie is dropped
   here as well, for a server that does not know the call. An address on the
   administrator list stays an administrator without any session. */
async function adminLogout(btn) {
  const done = await act(btn, async () => {
    try { await post('/api/admin/logout', {}); }
    catch (e) { if (e.status !== 404 && e.status !== 405) throw e; }
    document.cookie = 'lw_adm=; Path=/; Max-Age=0; SameSite=Lax';
    return loadMe();
  });
  if (!done) return;
  if (S.me.is_admin) toast('로그아웃했지만 이 기기의 주소(' + S.me.ip + ')가 관리자 주소로 등록되어 있어 계속 관리자입니다');
  else toast('로그아웃했습니다');
  render();
}

