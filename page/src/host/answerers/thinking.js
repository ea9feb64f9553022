// Thinking kept out of an answer's words. Models that reason write their thinking inside <think>…</think>
// in the words themselves (the tags cut anywhere between pieces), or send it in a field of its own.
export { thinkingFilter };

const TAGS = { open: '<think>', close: '</think>' };

// How much of the text's end could be the start of the tag.
function heldBack(text, tag) {
  for (let n = Math.min(tag.length - 1, text.length); n > 0; n -= 1) {
    if (text.endsWith(tag.slice(0, n))) return n;
  }
  return 0;
}

// A filter of pieces: each piece in, { said, thought } out. White space between the thinking an answer
// begins with and its first word is dropped, so the answer shows as thinking until that word.
function thinkingFilter() {
  let inside = false;
  let held = '';
  let trimming = false;
  let spoke = false;
  const put = (out, part) => {
    if (inside) {
      out.thought += part;
      return;
    }
    const words = trimming ? part.replace(/^\s+/, '') : part;
    if (words) {
      trimming = false;
      spoke = true;
    }
    out.said += words;
  };
  return (piece) => {
    const out = { said: '', thought: '' };
    let text = held + piece;
    held = '';
    for (;;) {
      const tag = inside ? TAGS.close : TAGS.open;
      const at = text.indexOf(tag);
      if (at < 0) break;
      put(out, text.slice(0, at));
      text = text.slice(at + tag.length);
      inside = !inside;
      trimming = !inside && !spoke;
    }
    const n = heldBack(text, inside ? TAGS.close : TAGS.open);
    held = text.slice(text.length - n);
    put(out, text.slice(0, text.length - n));
    return out;
  };
}
