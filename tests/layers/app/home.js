// A screen that loads the entry and a file outside the folder.
import { el } from './dom.js';
const later = () => import('./main.js');
import { x } from '../x.js';
