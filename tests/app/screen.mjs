// The screen as pixels: the site view is a native view over the window, so only the display
// server sees both views. Under X it is xwd's picture of the root window; under Wayland, Weston's
// own screenshooter (Weston started with --debug lets a client take one), which writes a PNG.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export function grab() {
  return process.env.DISPLAY ? grabX() : grabWeston();
}

function grabX() {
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

function grabWeston() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-shot-'));
  try {
    execFileSync('weston-screenshooter', [], { cwd: dir, stdio: 'ignore', timeout: 20000 });
    const [file] = fs.readdirSync(dir).filter((name) => name.endsWith('.png'));
    if (!file) throw new Error('weston-screenshooter wrote no picture (is Weston running with --debug?)');
    return readPng(fs.readFileSync(path.join(dir, file)));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// An 8-bit RGB or RGBA PNG without interlacing, as Weston and WebKit's WebDriver write them.
export function readPng(data) {
  const chunks = [];
  let header = null;
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = body;
    else if (type === 'IDAT') chunks.push(body);
    at += 12 + length;
  }
  const [width, height] = [header.readUInt32BE(0), header.readUInt32BE(4)];
  const [depth, colourType, interlace] = [header[8], header[9], header[12]];
  const size = { 2: 3, 6: 4 }[colourType];
  if (depth !== 8 || !size || interlace) throw new Error(`PNG: depth ${depth}, colour type ${colourType}`);
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const line = width * size;
  const pixels = Buffer.alloc(line * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (line + 1)];
    const from = raw.subarray(y * (line + 1) + 1, (y + 1) * (line + 1));
    const row = pixels.subarray(y * line, (y + 1) * line);
    const up = y ? pixels.subarray((y - 1) * line, y * line) : Buffer.alloc(line);
    for (let i = 0; i < line; i++) {
      const a = i >= size ? row[i - size] : 0, b = up[i], c = i >= size ? up[i - size] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const guess = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (from[i] + guess) & 0xff;
    }
  }
  return {
    width,
    height,
    rgb(x, y) {
      const at = y * line + x * size;
      return [pixels[at], pixels[at + 1], pixels[at + 2]];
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
