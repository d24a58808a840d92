// Pieces of the list tab's cards: category suggestions, and running an import with its report.
import { act, say } from './feedback.js';
import { fetchState } from './group-state.js';
import { importReport } from './import-text.js';

export function catSuggestions(st) {
  const set = new Set(st.presets);
  for (const r of st.rests) if (r.category) set.add(r.category);
  return [...set];
}

/* Runs an import request and says what it did, with the list from before and after. */
export async function runImport(g, btn, msg, request, items, defaultKind, prefix) {
  const before = g.state.rests.slice();
  const res = await act(btn, request, msg);
  if (!res) return null;
  await fetchState(g);
  say(msg, (prefix || '') + importReport(res, before, g.state.rests, items, defaultKind), 'ok');
  return res;
}
