// Form parts: labelled fields, check boxes, message lines, screen titles, empty notes.
import { el } from './dom.js';

export function textField(label, props, help) {
  const id = props.id || ('f' + Math.random().toString(36).slice(2, 9));
  const input = el(props.tag || 'input', Object.assign({ type: props.tag ? null : 'text' }, props, { id, tag: null }));
  return { wrap: el('div', { class: 'field' }, el('label', { for: id, text: label }), input, help ? el('p', { class: 'help', text: help }) : null), input };
}
export function checkField(label, checked, detail) {
  const input = el('input', { type: 'checkbox', checked: !!checked });
  return { wrap: el('label', { class: 'check' }, input, el('span', null, label, detail ? el('small', { text: detail }) : null)), input };
}
export function msgLine() { return el('p', { class: 'form-msg', role: 'status', 'aria-live': 'polite' }); }

export function screenTitle(text, tag) { return el(tag || 'h1', { class: 'screen-title', tabindex: '-1', text }); }

export function emptyNote(text) { return el('p', { class: 'empty', text }); }
