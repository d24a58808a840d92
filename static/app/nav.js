// Navigation: the address's route, going to a screen, and drawing the screen the address asks for.
import { get } from './api.js';
import { $ } from './dom.js';
import { S, stopPoll } from './state.js';

export const GROUP_TABS = [['draw', '뽑기'], ['list', '목록'], ['history', '기록'], ['stats', '통계'], ['info', '그룹']];

export function route() {
  const parts = location.hash.replace(/^#\/?/, '').split('/').filter(Boolean);
  if (parts[0] === 'g' && /^\d+$/.test(parts[1] || '')) {
    const tab = GROUP_TABS.some(t => t[0] === parts[2]) ? parts[2] : 'draw';
    return { name: 'group', id: Number(parts[1]), tab };
  }
  if (parts[0] === 'join') return { name: 'join', code: (parts[1] || '').toUpperCase().slice(0, 12) };
  if (parts[0] === 'admin') return { name: 'admin' };
  if (parts[0] === 'manual') return { name: 'manual', part: parts[1] || '' };
  return { name: 'home' };
}
export function go(hash) { if (location.hash === hash) render(); else location.hash = hash; }

export async function loadMe() {
  S.me = await get('/api/me');
  $('#brand-title').textContent = S.me.title;
  return S.me;
}
export function setTitle(part) { document.title = part ? part + ' · ' + S.me.title : S.me.title; }

/* The screens, by name: the entry sets them once (they sit above this module). */
let screens = null;
export function setScreens(table) { screens = table; }

export async function render() {
  const r = route();
  const key = r.name + '/' + (r.id || '') + '/' + (r.tab || '');
  const moved = S.routeKey && S.routeKey !== key;
  S.routeKey = key;
  stopPoll();
  for (const [id, name] of [['#nav-admin', 'admin'], ['#nav-manual', 'manual']]) {
    if (r.name === name) $(id).setAttribute('aria-current', 'page');
    else $(id).removeAttribute('aria-current');
  }
  const main = $('#main');
  // Only the group screen watches the connection; elsewhere no button waits for it.
  if (r.name !== 'group') S.offline = false;
  if (r.name === 'manual') await screens.manual(main, r);
  else if (!S.me.setup_done) await screens.setup(main);
  else if (r.name === 'group') await screens.group(main, r);
  else if (r.name === 'admin') await screens.admin(main);
  else if (r.name === 'join' && r.code) screens.join(main, r.code);
  else screens.home(main);
  if (moved) {
    const h = main.querySelector('.screen-title');
    if (h && !main.contains(document.activeElement)) h.focus({ preventScroll: true });
    window.scrollTo(0, 0);
  }
}
