// The server-sent-events reader: bytes in, events out.
export { sseReader };

// Events may be split anywhere, even inside a character or between "\r" and "\n"; data lines are joined,
// and data that is not JSON is skipped.
function eventOf(text) {
  const data = text.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trim()).join('');
  if (!data) return null;
  try { return JSON.parse(data); } catch (e) { return null; }
}

// The text of an event still coming is kept as the pieces it came in, and joined once, when its blank line
// is in: only each new piece is searched, so a long event costs its length and not its length squared.
function sseReader() {
  const decoder = new TextDecoder('utf-8');
  let parts = [];     // the event still coming
  let open = false;   // its text so far ends in "\n", so a piece that starts with one ends it
  let cr = false;     // the last piece ended in "\r", whose "\n" may come next
  const waiting = () => { const text = parts.join(''); parts = []; return text; };
  const take = (text, last) => {
    if (cr) text = '\r' + text;
    cr = !last && text.endsWith('\r');
    if (cr) text = text.slice(0, -1);
    text = text.replace(/\r\n/g, '\n');
    const events = [];
    let at = 0;
    if (open && text.startsWith('\n')) {
      events.push(eventOf(waiting()));
      at = 1;
    }
    for (let end = text.indexOf('\n\n', at); end !== -1; end = text.indexOf('\n\n', at)) {
      parts.push(text.slice(at, end));
      events.push(eventOf(waiting()));
      at = end + 2;
    }
    if (at < text.length) parts.push(text.slice(at));
    open = parts.length > 0 && parts[parts.length - 1].endsWith('\n');
    return events;
  };
  return {
    feed: (bytes) => take(typeof bytes === 'string' ? bytes : decoder.decode(bytes, { stream: true }), false),
    end() {
      const events = take(decoder.decode(), true);
      const rest = waiting();
      if (/\S/.test(rest)) events.push(eventOf(rest));
      open = false;
      return events;
    },
  };
}
