// The server-sent-events reader: bytes in, events out.
export { sseReader, EVENT_MAX, OVERSIZED };

// The most text one event may hold (a whole answer in one event is far less): the text of a larger one is
// let go as it comes, and the event read as OVERSIZED.
const EVENT_MAX = 2 << 20;
const OVERSIZED = Object.freeze({ oversized: true });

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
  let size = 0;       // its length so far
  let open = false;   // its text so far ends in "\n", so a piece that starts with one ends it
  let cr = false;     // the last piece ended in "\r", whose "\n" may come next
  // Past EVENT_MAX only the last character is kept, for `open`.
  const gather = (piece) => {
    size += piece.length;
    if (size > EVENT_MAX) parts = [piece.slice(-1)];
    else parts.push(piece);
  };
  const waiting = () => {
    const text = size > EVENT_MAX ? OVERSIZED : parts.join('');
    parts = [];
    size = 0;
    return text;
  };
  const read = (text) => (text === OVERSIZED ? text : eventOf(text));
  const take = (text, last) => {
    if (cr) text = '\r' + text;
    cr = !last && text.endsWith('\r');
    if (cr) text = text.slice(0, -1);
    text = text.replace(/\r\n/g, '\n');
    const events = [];
    let at = 0;
    if (open && text.startsWith('\n')) {
      events.push(read(waiting()));
      at = 1;
    }
    for (let end = text.indexOf('\n\n', at); end !== -1; end = text.indexOf('\n\n', at)) {
      gather(text.slice(at, end));
      events.push(read(waiting()));
      at = end + 2;
    }
    if (at < text.length) gather(text.slice(at));
    open = parts.length > 0 && parts[parts.length - 1].endsWith('\n');
    return events;
  };
  return {
    feed: (bytes) => take(typeof bytes === 'string' ? bytes : decoder.decode(bytes, { stream: true }), false),
    end() {
      const events = take(decoder.decode(), true);
      const rest = waiting();
      if (rest === OVERSIZED || /\S/.test(rest)) events.push(read(rest));
      open = false;
      return events;
    },
  };
}
