// Talking to the server: one JSON request, its Korean error as an ApiError.
import { el } from './dom.js';
import { setOnline } from './net.js';
import { S } from './state.js';

export class ApiError extends Error {
  constructor(message, status) { super(message); this.status = status; }
}
export async function api(path, opts = {}) {
  const init = { method: opts.method || 'GET', credentials: 'same-origin', cache: 'no-store', headers: {} };
  if (opts.raw !== undefined) {
    init.body = opts.raw;
    init.headers['Content-Type'] = 'application/octet-stream';
  } else if (opts.body !== undefined) {
    init.body = JSON.stringify(opts.body);
    init.headers['Content-Type'] = 'application/json';
  }
  let res;
  try { res = await fetch(path, init); }
  catch (e) { throw new ApiError('서버에 연결하지 못했습니다. 라들휠이 실행 중인지, 같은 네트워크인지 확인하세요', 0); }
  // Any answer at all means the server is back.
  if (S.offline) setOnline(S.g, true);
  let data = null;
  try { data = await res.json(); } catch (e) { data = null; }
  if (!data || typeof data !== 'object') throw new ApiError('서버 응답을 읽지 못했습니다 (상태 ' + res.status + ')', res.status);
  if (data.ok !== true) throw new ApiError(typeof data.error === 'string' ? data.error : '요청이 실패했습니다 (상태 ' + res.status + ')', res.status);
  return data;
}
export const get = path => api(path);
export const post = (path, body) => api(path, { method: 'POST', body: body || {} });

/* A stylesheet of /app/, added once; it settles when its rules apply. One that failed is asked for anew. */
const sheets = {};
function loadSheet(name) {
  if (!sheets[name]) {
    sheets[name] = new Promise((resolve, reject) => {
      const link = el('link', { rel: 'stylesheet', href: '/app/' + name + '.css', onload: resolve,
        onerror: () => { link.remove(); delete sheets[name]; reject(); } });
      document.head.append(link);
    });
  }
  return sheets[name];
}

/* A module loaded on first use (import()) with its screen's stylesheets: it settles when all
   have come, so no screen is drawn unstyled. A failure is said in Korean. */
export function loadModule(loading, sheetNames, message) {
  return Promise.all([loading, ...(sheetNames || []).map(loadSheet)]).then(([m]) => m,
    () => { throw new ApiError(message || '화면을 불러오지 못했습니다. 페이지를 새로 고친 뒤 다시 해 보세요', 0); });
}
