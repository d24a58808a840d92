// The entry: the screens for each address, the listeners of the whole page, and the start.
import { loadModule } from './api.js';
import { $, el, fill } from './dom.js';
import { errText, toast } from './feedback.js';
import { renderGroup } from './group.js';
import { prefetchState } from './group-state.js';
import { renderHome, renderJoin } from './home.js';
import { loadMe, render, setScreens } from './nav.js';
import { forget, GROUP_KEY, remembered, S } from './state.js';

// The setup, the manual and the administration load on first use, each with the stylesheets it needs.
setScreens({
  home: renderHome,
  join: renderJoin,
  setup: async main => (await loadModule(import('./setup.js'))).renderSetup(main),
  group: renderGroup,
  manual: async (main, r) => (await loadModule(import('./manual.js'), ['manual'])).renderManual(main, r),
  admin: async main => (await loadModule(import('./admin.js'), ['tables', 'charts'])).renderAdmin(main),
});

window.addEventListener('hashchange', () => { render().catch(e => toast(errText(e), 'err')); });

/* ====================================================================
   Start: who am I, and what does my address ask for?
   "/CODE" and "/j/CODE" open the join form with the code (or the group
   itself for a member).
   ==================================================================== */

async function boot() {
  // The bare address opens the group last open in this browser, if still one's own.
  const last = !location.hash && location.pathname === '/' ? Number(remembered(GROUP_KEY)) : 0;
  // The group screen's state is asked for beside /api/me, not after it.
  const shown = /^#\/g\/(\d+)/.exec(location.hash);
  if (shown || last) prefetchState(shown ? Number(shown[1]) : last);
  try { await loadMe(); }
  catch (e) {
    fill($('#main'), el('div', { class: 'narrow' }, el('section', { class: 'card notice' },
      el('h1', { text: '라들휠' }), el('p', { class: 'form-msg err', text: errText(e) }),
      el('button', { type: 'button', class: 'btn primary', text: '다시 시도', onclick: boot }))));
    return;
  }
  const m = /^\/(?:j\/)?([A-Za-z0-9]{6})\/?$/.exec(location.pathname);
  if (m) {
    const code = m[1].toUpperCase();
    const g = S.me.groups.find(x => x.code === code);
    history.replaceState(null, '', '/' + (g ? '#/g/' + g.id : '#/join/' + code));
  }
  if (last && S.me.groups.some(x => x.id === last)) history.replaceState(null, '', '#/g/' + last);
  else if (last) forget(GROUP_KEY);
  await render();
  S.early = null;   // an answer for a screen not shown is not kept for later
}
boot();
