// The server-sent-events reader: bytes in, events out.
export { sseReader };

// Claude's stream reader: bytes in, server-sent events out. Events may be split anywhere, even inside a
// character or between "\r" and "\n"; data lines are joined, and data that is not JSON is skipped.
function eventOf(text) {
  const data = text.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trim()).join('');
  if (!data) return null;
  try { return JSON.parse(data); } catch (e) { return null; }
}

function sseReader() {
  const decoder = new TextDecoder('utf-8');
  let buffer = '';
  let from = 0;       // where the search for the next blank line goes on, so each byte is looked at once
  let cr = false;     // the last piece ended in "\r", whose "\n" may come next
  const take = (text, last) => {
    if (cr) text = '\r' + text;
    cr = !last && text.endsWith('\r');
    if (cr) text = text.slice(0, -1);
    buffer += text.replace(/\r\n/g, '\n');
    const events = [];
    let at = 0;
    for (let end = buffer.indexOf('\n\n', from); end !== -1; end = buffer.indexOf('\n\n', at)) {
      events.push(eventOf(buffer.slice(at, end)));
      at = end + 2;
    }
    buffer = buffer.slice(at);
    from = Math.max(0, buffer.length - 1);
    return events;
  };
  return {
    feed: (bytes) => take(typeof bytes === 'string' ? bytes : decoder.decode(bytes, { stream: true }), false),
    end() {
      const events = take(decoder.decode(), true);
      if (/\S/.test(buffer)) events.push(eventOf(buffer));
      buffer = '';
      return events;
    },
  };
}
