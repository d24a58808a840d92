// The manual screen, loaded on first use: /manual.txt shown as a page.
import { el, fill } from './dom.js';
import { screenTitle } from './forms.js';
import { manualBlocks } from './manual-text.js';
import { render, route, setTitle } from './nav.js';

export async function renderManual(main, r) {
  setTitle('사용 설명서');
  fill(main, el('p', { class: 'loading', text: '설명서를 불러오는 중…' }));
  let text;
  try {
    const res = await fetch('/manual.txt', { cache: 'no-store' });
    if (!res.ok) throw new Error(String(res.status));
    text = await res.text();
  } catch (e) {
    if (route().name !== 'manual') return;
    fill(main, el('div', { class: 'narrow' }, el('section', { class: 'card' },
      screenTitle('사용 설명서'),
      el('p', { class: 'form-msg err', text: '설명서를 불러오지 못했습니다. 서버에 연결되어 있는지 확인하고 다시 시도하세요.' }),
      el('button', { type: 'button', class: 'btn', text: '다시 시도', onclick: () => render() }))));
    return;
  }
  if (route().name !== 'manual') return;
  const art = el('article', { class: 'manual card', id: 'manual' });
  let titled = false;
  for (const b of manualBlocks(text)) {
    if (b.h === 1) { art.appendChild(screenTitle(b.text)); titled = true; }
    else if (b.h) art.appendChild(el('h' + b.h, { id: b.id || null, tabindex: b.id ? '-1' : null, text: b.text }));
    else if (b.p !== undefined) art.appendChild(el('p', { text: b.p }));
    else if (b.ul) art.appendChild(el('ul', null, b.ul.map(it => el('li', null, it.text,
      it.sub.length ? el('ul', null, it.sub.map(x => el('li', { text: x.text }))) : null))));
    else if (b.toc) art.appendChild(el('nav', { 'aria-label': '설명서 차례' }, el('ol', { class: 'toc' },
      b.toc.map(([n, t]) => el('li', { value: n }, el('a', { href: '#/manual/' + n, text: t }))))));
    else if (b.qa) art.appendChild(el('dl', { class: 'qa' }, b.qa.map(([q, a]) => [el('dt', { text: q }), el('dd', { text: a })])));
  }
  if (!titled) art.insertBefore(screenTitle('사용 설명서'), art.firstChild);
  art.appendChild(el('p', { class: 'help' }, el('a', { href: '/manual.txt', target: '_blank', rel: 'noopener', text: '텍스트 파일로 보기' })));
  fill(main, art);
  const target = r.part ? art.querySelector('#m-' + CSS.escape(r.part)) : null;
  if (target) { target.scrollIntoView(); target.focus({ preventScroll: true }); }
}

