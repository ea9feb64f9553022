// The Markdown bundle: publishes the renderer as window.renderMarkdown, with the two block helpers the screen
// uses while an answer streams.
import { renderMarkdown, blockAt, goesOn } from './render.js';

window.renderMarkdown = (text) => renderMarkdown(text);
window.renderMarkdown.blockAt = blockAt;
window.renderMarkdown.goesOn = goesOn;
