// The X screen as pixels, through xwd: the site view is a native view over the window,
// so only the X server sees both views.
import { execFileSync } from 'node:child_process';

export function grab() {
  const data = execFileSync('xwd', ['-root', '-silent'], { maxBuffer: 64 << 20 });
  const u32 = (i) => data.readUInt32BE(i * 4);
  const [headerSize, , , , width, height, , byteOrder, , , , bitsPerPixel, bytesPerLine] =
    Array.from({ length: 13 }, (_, i) => u32(i));
  const [redMask, greenMask, blueMask] = [u32(14), u32(15), u32(16)];
  const colours = u32(19);
  const size = bitsPerPixel / 8;
  if (size !== 3 && size !== 4) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const start = headerSize + colours * 12;
  const shift = (mask) => Math.clz32(1) - Math.clz32(mask & -mask);
  const channel = (pixel, mask) => ((pixel & mask) >>> shift(mask)) & 0xff;
  return {
    width,
    height,
    rgb(x, y) {
      const at = start + y * bytesPerLine + x * size;
      const pixel = byteOrder ? data.readUIntBE(at, size) : data.readUIntLE(at, size);
      return [channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)];
    },
  };
}

// A real click of the X pointer at a point of the screen: a user gesture, which WebKit
// asks for before a page may open a window (its WebDriver cannot simulate one here).
export function click(x, y) {
  execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
}

// Real key presses into the app's window, given the X focus first (there is no window manager).
export function typeKeys(text) {
  execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'tolvane', 'windowfocus', '--sync',
    'type', '--delay', '30', text]);
}

// A real key press, or chord ("ctrl+period"), into the app's window.
export function pressKeys(chord) {
  execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'tolvane', 'windowfocus', '--sync', 'key', chord]);
}

// The bounding box of the pixels of exactly this colour, or null.
export function box(shot, [r, g, b]) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      const [pr, pg, pb] = shot.rgb(x, y);
      if (pr !== r || pg !== g || pb !== b) continue;
      x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}
