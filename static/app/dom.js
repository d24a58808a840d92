// DOM helpers: elements built from tags, properties and children; texts always go in as text.

/* ====================================================================
   DOM helpers. Every text that reaches the page goes in as a text node
   or an attribute value, never as markup.
   ==================================================================== */
const SVGNS = 'http://www.w3.org/2000/svg';
const PROPS = new Set(['value', 'checked', 'disabled', 'selected', 'hidden', 'multiple', 'required', 'readOnly']);

export function el(tag, props, ...kids) { return build(document.createElement(tag), props, kids, false); }
export function sv(tag, props, ...kids) { return build(document.createElementNS(SVGNS, tag), props, kids, true); }
function build(node, props, kids, svg) {
  if (props) {
    for (const [k, v] of Object.entries(props)) {
      if (v === undefined || v === null || v === false) continue;
      if (k === 'text') node.textContent = String(v);
      else if (k === 'class') node.setAttribute('class', v);
      // Through the CSSOM: a style attribute would be refused by the page's content policy.
      else if (k === 'style') node.style.cssText = v;
      else if (k.startsWith('on') && typeof v === 'function') node.addEventListener(k.slice(2), v);
      else if (!svg && PROPS.has(k)) node[k] = v;
      else node.setAttribute(k, v === true ? '' : String(v));
    }
  }
  add(node, kids);
  return node;
}
export function add(node, kids) {
  if (!Array.isArray(kids)) kids = [kids];
  for (const k of kids) {
    if (k === null || k === undefined || k === false) continue;
    if (Array.isArray(k)) add(node, k);
    else if (k instanceof Node) node.appendChild(k);
    else node.appendChild(document.createTextNode(String(k)));
  }
}
export function clear(node) { while (node.firstChild) node.removeChild(node.firstChild); }
export function fill(node, ...kids) { clear(node); add(node, kids); return node; }
export const $ = (sel, root = document) => root.querySelector(sel);
export const enc = encodeURIComponent;
