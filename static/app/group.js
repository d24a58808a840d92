// The group screen: its header, tab bar and the tab shown.
import { loadModule } from './api.js';
import { el, fill } from './dom.js';
import { errText } from './feedback.js';
import { mountDraw, updateDraw } from './group-draw.js';
import { mountHistory, updateHistory } from './group-history.js';
import { mountInfo, updateInfo } from './group-info.js';
import { mountList, updateList } from './group-list.js';
import { fetchState, groupCtx, mountTab, renderHead, TABS } from './group-state.js';
import { lunchLine, startLunchClock } from './lunch-ring.js';
import { GROUP_TABS } from './nav.js';
import { schedulePoll } from './poll.js';
import { S } from './state.js';

/* ====================================================================
   Group screen: header, tabs, and the state that all tabs share
   ==================================================================== */

// Statistics load on first use; a tab that cannot load says so in its place.
Object.assign(TABS, {
  draw: { mount: mountDraw, update: updateDraw },
  list: { mount: mountList, update: updateList },
  history: { mount: mountHistory, update: updateHistory },
  stats: { mount: mountStatsLater, update: () => {} },
  info: { mount: mountInfo, update: updateInfo },
});

function mountStatsLater(g, body) {
  return loadModule(import('./group-stats.js')).then(m => { if (g.ui && g.ui.body === body) m.mountStats(g, body); },
    e => { if (g.ui && g.ui.body === body) fill(body, el('p', { class: 'form-msg err', text: errText(e) })); });
}

export async function renderGroup(main, r) {
  const g = groupCtx(r.id);
  g.tab = r.tab;
  const info = S.me.groups.find(x => x.id === r.id);
  const head = el('div', { class: 'ghead' });
  const offline = el('div', { class: 'offline', role: 'alert', hidden: !S.offline, text: '서버와 연결이 끊겼습니다. 다시 연결하는 중…' });
  const body = el('div');
  const nav = el('nav', { class: 'gnav', 'aria-label': '그룹 메뉴' },
    GROUP_TABS.map(([t, label]) => el('a', { href: '#/g/' + r.id + '/' + t, 'aria-current': t === r.tab ? 'page' : null, text: label })));
  g.ui = { tab: r.tab, head, offline, body };
  g.stateKey = '';
  fill(main, head, nav, lunchLine(), offline, body);
  startLunchClock();
  renderHead(g, info);
  const fresh = !g.state;
  if (fresh) {
    fill(body, el('p', { class: 'loading', text: '불러오는 중…' }));
    const ok = await fetchState(g);
    if (!ok || S.g !== g || g.ui.body !== body) return;
  }
  mountTab(g);
  if (!fresh) fetchState(g, { quiet: true });
  schedulePoll();
}
