// Thinking kept out of an answer's words. Models that reason write their thinking inside <think>…</think>
// in the words themselves (the tags cut anywhere between pieces), or send it in a field of its own. Some
// chat templates (Qwen's thinking models, QwQ, DeepSeek-R1) put the opening tag in the prompt, so the
// answer begins inside its thinking and only "</think>" comes.
export { thinkingFilter, THINKS_UNOPENED };

const TAGS = { open: '<think>', close: '</think>' };

// Models whose templates open the thinking themselves, by their names.
const THINKS_UNOPENED = /\b(?:qwq|deepseek-r1|r1-distill|thinking)\b/i;

// How much of the text's end could be the start of one of the tags.
function heldBack(text, tags) {
  for (let n = Math.min(TAGS.close.length - 1, text.length); n > 0; n -= 1) {
    if (tags.some((tag) => text.endsWith(tag.slice(0, n)))) return n;
  }
  return 0;
}

// A filter of pieces: each piece in, { said, thought } out. White space between the thinking an answer
// begins with and its first word is dropped, so the answer shows as thinking until that word.
// `unopened`: the answer begins inside its thinking. Its opening is then held as thinking until the
// closing tag; `end()` gives it back as words when none came, as the model did not think after all. A
// closing tag with none open before it, in any answer, marks the filter `unopened` for the next.
function thinkingFilter(unopened = false) {
  let inside = unopened;
  let early = unopened ? '' : null;   // the thinking an answer began in, until its closing tag
  let held = '';
  let trimming = unopened;
  let spoke = false;
  const put = (out, part) => {
    if (inside) {
      out.thought += part;
      if (early !== null) early += part;
      return;
    }
    const words = trimming ? part.replace(/^\s+/, '') : part;
    if (words) {
      trimming = false;
      spoke = true;
    }
    out.said += words;
  };
  // The next tag in the text: outside, a closing tag that comes first counts too.
  const nextTag = (text) => {
    const at = text.indexOf(inside ? TAGS.close : TAGS.open);
    const stray = inside ? -1 : text.indexOf(TAGS.close);
    return stray >= 0 && (at < 0 || stray < at) ? { at: stray, tag: TAGS.close, stray: true }
      : { at, tag: inside ? TAGS.close : TAGS.open, stray: false };
  };
  const filter = (piece) => {
    const out = { said: '', thought: '' };
    let text = held + piece;
    held = '';
    for (let t = nextTag(text); t.at >= 0; t = nextTag(text)) {
      put(out, text.slice(0, t.at));
      text = text.slice(t.at + t.tag.length);
      if (t.stray) {
        filter.unopened = true;
        trimming = !spoke;
        continue;
      }
      if (inside) early = null;
      inside = !inside;
      trimming = !inside && !spoke;
    }
    const n = heldBack(text, inside ? [TAGS.close] : [TAGS.open, TAGS.close]);
    held = text.slice(text.length - n);
    put(out, text.slice(0, text.length - n));
    return out;
  };
  filter.unopened = false;
  // The answer is over: what is still held, and an opening held as thinking that never closed, are words.
  filter.end = () => {
    const rest = early !== null ? early + held : inside ? '' : held;
    held = '';
    early = null;
    inside = false;
    const out = { said: '', thought: '' };
    put(out, rest);
    return out;
  };
  return filter;
}
