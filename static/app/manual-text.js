// The manual's plain text read into blocks: headings, paragraphs, lists, contents, questions.

/* Turns the manual's plain text (/manual.txt), line by line, into blocks that the
   manual screen builds as DOM nodes: {h: 1|2|3, text, id} for headings,
   {p: text}, {ul: [{text, sub: [text]}]}, {toc: [[number, text]]} and {qa: [[q, a]]}. */
export function manualBlocks(text) {
  const lines = String(text).replace(/\r\n?/g, '\n').split('\n');
  const out = [];
  let para = null, list = null, toc = null, qa = null, item = null, sub = null;
  const end = () => { para = null; list = null; toc = null; qa = null; item = null; sub = null; };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i], next = lines[i + 1] || '';
    const t = line.trim();
    if (!t) { end(); continue; }
    if (/^=+$/.test(next.trim()) && next.trim().length >= 3) { end(); out.push({ h: 1, text: t }); i++; continue; }
    if (/^-+$/.test(next.trim()) && next.trim().length >= 3) {
      end();
      const m = /^(\d+)\./.exec(t);
      out.push({ h: 2, text: t, id: m ? 'm-' + m[1] : null });
      i++;
      continue;
    }
    if (t === '차례') { end(); out.push({ h: 2, text: t, id: null }); toc = { toc: [] }; out.push(toc); continue; }
    if (toc) {
      const m = /^(\d+)\.\s*(.+)$/.exec(t);
      if (m) { toc.toc.push([m[1], m[2]]); continue; }
      end();
    }
    if (/^\d+\.\d+\s/.test(line)) { end(); out.push({ h: 3, text: t }); continue; }
    const q = /^([QA])\.\s*(.*)$/.exec(t);
    if (q) {
      if (!qa) { end(); qa = { qa: [] }; out.push(qa); }
      if (q[1] === 'Q') qa.qa.push([q[2], '']);
      else if (qa.qa.length) qa.qa[qa.qa.length - 1][1] += q[2];
      continue;
    }
    if (qa) { const last = qa.qa[qa.qa.length - 1]; if (last) { last[1] += (last[1] ? ' ' : '') + t; continue; } }
    const li = /^(\s*)-\s+(.*)$/.exec(line);
    if (li) {
      const indent = li[1].length;
      if (list && item && indent > list.indent) {
        sub = { text: li[2] };
        item.sub.push(sub);
        continue;
      }
      if (!list) { para = null; list = { ul: [], indent }; out.push(list); }
      item = { text: li[2], sub: [] };
      sub = null;
      list.ul.push(item);
      continue;
    }
    if (list && item) {
      // A continued line of the item above (or of its sub-item).
      if (sub) sub.text += ' ' + t; else item.text += ' ' + t;
      continue;
    }
    if (para) para.p += ' ' + t;
    else { para = { p: t }; out.push(para); }
  }
  return out;
}

