// The small icons of the draw tab, as SVG paths.
import { sv } from './dom.js';

export const ICON_UP = 'M2 10h4v11H2zM8 21h9.2a2 2 0 0 0 2-1.6l1.7-8A2 2 0 0 0 19 9h-5.4l.8-4.1a1.6 1.6 0 0 0-2.9-1.2L8 9.5z';
export const ICON_DOWN = 'M22 14h-4V3h4zM16 3H6.8a2 2 0 0 0-2 1.6l-1.7 8A2 2 0 0 0 5 15h5.4l-.8 4.1a1.6 1.6 0 0 0 2.9 1.2L16 14.5z';
export const ICON_SOUND = 'M3 9v6h4l5 4V5L7 9H3zm13.5 3a4.5 4.5 0 0 0-2.5-4v8a4.5 4.5 0 0 0 2.5-4zM14 3.2v2.1a7 7 0 0 1 0 13.4v2.1a9 9 0 0 0 0-17.6z';
export const ICON_MUTE = 'M3 9v6h4l5 4V5L7 9H3zm13.6 3 2.9-2.9-1.4-1.4-2.9 2.9-2.9-2.9-1.4 1.4 2.9 2.9-2.9 2.9 1.4 1.4 2.9-2.9 2.9 2.9 1.4-1.4z';
export const icon = d => sv('svg', { viewBox: '0 0 24 24', 'aria-hidden': 'true' }, sv('path', { d, fill: 'currentColor' }));
