// Feedback: toasts, announcements, busy buttons, the question dialog, copying.
import { ApiError } from './api.js';
import { $, el, fill } from './dom.js';
import { S } from './state.js';

export function toast(msg, type) {
  // The same message twice in a row (two failing requests at once) shows once.
  for (const old of $('#toasts').children) if (old.textContent === msg && !old.classList.contains('out')) return;
  const t = el('div', { class: 'toast' + (type === 'err' ? ' err' : ''), role: type === 'err' ? 'alert' : null, text: msg });
  $('#toasts').appendChild(t);
  // Long news needs longer to read than a short "saved".
  setTimeout(() => { t.classList.add('out'); setTimeout(() => t.remove(), 350); }, type === 'err' ? 6500 : msg.length > 40 ? 6000 : 3200);
}
export function announce(msg) {
  const live = $('#live');
  live.textContent = '';
  setTimeout(() => { live.textContent = msg; }, 60);
}
export function errText(e) {
  if (e instanceof ApiError) return e.message;
  // A script error's own text is English and means nothing to a user.
  if (e) console.warn(e);
  return '예상하지 못한 오류가 났습니다. 페이지를 새로 고친 뒤 다시 해 보세요';
}
export function say(msgEl, text, kind) {
  if (!msgEl) { toast(text, kind); return; }
  msgEl.textContent = text;
  msgEl.className = 'form-msg ' + (kind === 'err' ? 'err' : 'ok');
}
/* Runs one request for a button: the button shows it is busy and cannot be pressed
   twice; a failure is shown in msgEl (or as a toast) with the server's text unchanged.
   Resolves to the reply, or to null after a failure. */
export async function act(btn, fn, msgEl) {
  if (btn && btn.getAttribute('aria-busy') === 'true') return null;
  const wasDisabled = btn ? btn.disabled : false;
  // A disabled button drops the keyboard focus; it is handed back when the request is done.
  const hadFocus = !!btn && document.activeElement === btn;
  if (btn) { btn.disabled = true; btn.setAttribute('aria-busy', 'true'); }
  if (msgEl) { msgEl.textContent = ''; msgEl.className = 'form-msg'; }
  try { return await fn(); }
  catch (e) { say(msgEl, errText(e), 'err'); return null; }
  finally {
    if (btn) {
      btn.removeAttribute('aria-busy');
      btn.disabled = wasDisabled;
      if (S.offline && !wasDisabled && btn.dataset.local === undefined) { btn.disabled = true; btn.dataset.offlineOff = ''; }
      const lost = !document.activeElement || document.activeElement === document.body;
      // A poll may have drawn the button anew meanwhile: its successor carries the same data-fk.
      const now = btn.isConnected ? btn : btn.dataset.fk ? $('#main [data-fk="' + CSS.escape(btn.dataset.fk) + '"]') : null;
      if (hadFocus && lost && now && !now.disabled) now.focus();
    }
  }
}
export function ask(message, opts = {}) {
  return new Promise(resolve => {
    const d = $('#dlg');
    const ok = el('button', { class: 'btn ' + (opts.danger ? 'danger solid' : 'primary'), value: 'ok', text: opts.ok || '확인' });
    const cancel = el('button', { class: 'btn', value: 'cancel', text: '취소' });
    fill(d, el('form', { method: 'dialog' },
      el('p', { class: 'dlg-msg', id: 'dlg-msg', text: message }),
      opts.detail ? el('p', { class: 'muted', text: opts.detail }) : null,
      el('div', { class: 'row end' }, cancel, ok)));
    d.setAttribute('aria-labelledby', 'dlg-msg');
    d.returnValue = '';
    d.addEventListener('close', () => resolve(d.returnValue === 'ok'), { once: true });
    d.showModal();
    (opts.danger ? cancel : ok).focus();
  });
}
async function copyText(text) {
  try {
    if (navigator.clipboard && window.isSecureContext) { await navigator.clipboard.writeText(text); return true; }
  } catch (e) { /* fall back below */ }
  const ta = el('textarea', { value: text, readonly: true, style: 'position:fixed;left:-9999px;top:0' });
  document.body.appendChild(ta);
  ta.select();
  let ok = false;
  try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
  ta.remove();
  return ok;
}
export function copyButton(getText, label, done, name) {
  const b = el('button', { type: 'button', class: 'btn small', 'data-local': true, text: label || '복사', 'aria-label': name || null });
  b.addEventListener('click', async () => {
    const ok = await copyText(getText());
    toast(ok ? (done || '복사했습니다') : '복사하지 못했습니다. 글자를 길게 눌러 직접 복사하세요', ok ? 'ok' : 'err');
  });
  return b;
}
