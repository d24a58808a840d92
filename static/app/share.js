// Ready texts for the team chat: a confirmed draw, an invitation, and the address to share.
import { restFor } from './draw-text.js';
import { dayShort } from './format.js';
import { isNew, kindLabel, S } from './state.js';

/* A ready message for the team chat, with the day and the way in:
   "[개발팀] 1월 4일(월) 점심: ‘교동짬뽕’(중식) · 메모 · http://10.0.0.5:8090/j/K7QM2X". */
export function shareText(g, conf) {
  const st = g.state, r = restFor(st, conf.name, conf.kind);
  const what = (conf.kind === 'meal' ? '점심' : kindLabel(conf.kind)) + ': ‘' + conf.name + '’' + (r && r.category ? '(' + r.category + ')' : '');
  return ['[' + st.group.name + '] ' + dayShort(conf.d) + ' ' + what, r && !isNew(conf.name) ? r.memo : '',
    shareBase() + '/j/' + st.group.code].filter(Boolean).join(' · ');
}

/* What a shared link starts with: the public address, else (opened on the server PC itself)
   its first LAN address, else this page's own origin. */
export function shareBase() {
  const me = S.me;
  const pub = String(me.urls.public || '').trim().replace(/\/+$/, '');
  if (pub) return /^https?:\/\//i.test(pub) ? pub : 'http://' + pub;
  const host = location.hostname;
  if ((host === 'localhost' || host === '127.0.0.1' || host === '[::1]') && me.urls.lan.length) return me.urls.lan[0];
  return location.origin;
}

/* One message for the team chat: the group, the link and the code. */
export function inviteText(name, link, code) {
  return '‘' + name + '’ 그룹에서 오늘 점심을 같이 정합니다. 링크를 열어 참여하세요.\n참여 링크: ' + link + '\n공유코드: ' + code;
}
