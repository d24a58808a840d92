// The page's one state object S, the kind labels it knows, and what the browser remembers across reloads.

export const KIND_KEY = 'lw.kind';
export const SOUND_KEY = 'lw.sound';
// The group last opened here: the bare address brings its member back to it.
export const GROUP_KEY = 'lw.group';
// Per group and kind, the category last chosen in this browser.
export const catKey = (groupId, kind) => 'lw.cat.' + groupId + '.' + kind;
export const S = { me: null, g: null, pollTimer: 0, pollFails: 0, routeKey: '', offline: false };

/* localStorage may be switched off (private windows, strict settings): then nothing is remembered. */
export function remembered(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }
export function remember(key, value) { try { localStorage.setItem(key, value); } catch (e) { /* not kept */ } }

export function forget(key) { try { localStorage.removeItem(key); } catch (e) { /* nothing kept */ } }

export function kindLabel(k) { return (S.me && S.me.kinds && S.me.kinds[k]) || k; }
export function isNew(name) { return S.me && name === S.me.new_name; }

export function stopPoll() { clearTimeout(S.pollTimer); S.pollTimer = 0; }
