// A helper that reaches up into a screen.
import { renderHome } from './home.js';
