// The group screen: its header, tab bar and the tab shown.
import { loadModule } from './api.js';
import { el, fill } from './dom.js';
import { mountDraw, updateDraw } from './group-draw.js';
import { fetchState, groupCtx, mountTab, renderHead, TABS } from './group-state.js';
import { GROUP_TABS } from './nav.js';
import { schedulePoll } from './poll.js';
import { GROUP_KEY, remember, S } from './state.js';

// The draw tab comes with the page; the others load later (see fetchTabsLater).
Object.assign(TABS, {
  draw: { mount: mountDraw, update: updateDraw },
  list: later(() => import('./group-list.js'), ['tables', 'group-list'], m => ({ mount: m.mountList, update: m.updateList })),
  history: later(() => import('./group-history.js'), ['group-history'], m => ({ mount: m.mountHistory, update: m.updateHistory })),
  stats: later(() => import('./group-stats.js'), ['tables', 'charts', 'group-stats'], m => ({ mount: m.mountStats, update: () => {} })),
  info: later(() => import('./group-info.js'), ['group-info'], m => ({ mount: m.mountInfo, update: m.updateInfo })),
});

function later(load, sheetNames, parts) { return { load: () => loadModule(load(), sheetNames).then(parts) }; }

/* Once a group is shown, the list, history and group tabs come in the background: they
   then open at once, and still open while the server cannot be reached. Statistics need
   the server anyway and load when asked for. */
let fetchingTabs = false;
function fetchTabsLater() {
  if (fetchingTabs) return;
  fetchingTabs = true;
  setTimeout(() => {
    for (const name of ['list', 'history', 'info']) {
      const tab = TABS[name];
      if (!tab.mount) tab.load().then(parts => Object.assign(tab, parts), () => { fetchingTabs = false; });
    }
  }, 0);
}

/* The lunch time's line comes in the background too, and takes its slot under the tabs. */
function showLunchLater(g, slot) {
  loadModule(import('./lunch-ring.js'), ['lunch-ring']).then(m => {
    if (S.g !== g || !slot.isConnected) return;
    slot.replaceWith(m.lunchLine());
    m.startLunchClock();
  }, () => { /* the countdown waits for the next visit */ });
}

export async function renderGroup(main, r) {
  const g = groupCtx(r.id);
  g.tab = r.tab;
  const info = S.me.groups.find(x => x.id === r.id);
  if (info) remember(GROUP_KEY, r.id);
  const head = el('div', { class: 'ghead' });
  const offline = el('div', { class: 'offline', role: 'alert', hidden: !S.offline, text: '서버와 연결이 끊겼습니다. 다시 연결하는 중…' });
  const body = el('div');
  const nav = el('nav', { class: 'gnav', 'aria-label': '그룹 메뉴' },
    GROUP_TABS.map(([t, label]) => el('a', { href: '#/g/' + r.id + '/' + t, 'aria-current': t === r.tab ? 'page' : null, text: label })));
  g.ui = { tab: r.tab, head, offline, body };
  g.stateKey = '';
  const lunchSlot = el('div', { hidden: true });
  fill(main, head, nav, lunchSlot, offline, body);
  renderHead(g, info);
  const fresh = !g.state;
  if (fresh) {
    fill(body, el('p', { class: 'loading', text: '불러오는 중…' }));
    const ok = await fetchState(g);
    if (!ok || S.g !== g || g.ui.body !== body) return;
  }
  mountTab(g);
  fetchTabsLater();
  showLunchLater(g, lunchSlot);
  if (!fresh) fetchState(g, { quiet: true });
  schedulePoll();
}
