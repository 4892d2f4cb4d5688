// A fast PNG encoder for the covers, whose rows split into bands that workers compress at once:
// each band is filtered (Sub or Up per row, whichever leaves the smaller sum) and deflated on its
// own (greedy LZ77 with one hash probe, dynamic Huffman blocks), ending byte-aligned with an
// empty stored block, so the bands' outputs join into one zlib stream; their Adler-32 sums
// combine. A few percent larger than zlib's level 6, several times faster, and parallel.

/** One band's work: `rows` rows of `width` pixels, RGBA, and the row above (null at the top). */
export interface PngBand {
  pixels: Uint8Array;
  above: Uint8Array | null;
  width: number;
  rows: number;
  /** 3 drops the alpha (an opaque picture), 4 keeps it. */
  channels: 3 | 4;
  /** The image's last band ends the deflate stream. */
  last: boolean;
}

export interface DeflatedBand {
  bytes: Uint8Array;
  adler: number;
  /** Bytes before compression: the filtered rows with their filter bytes. */
  length: number;
}

/** Whether every pixel of RGBA `pixels` is opaque. */
export function opaque(pixels: Uint8Array | Uint8ClampedArray): boolean {
  if (pixels.byteOffset % 4 === 0 && pixels.length % 4 === 0) {
    // A pixel at a time; the alpha byte is the top or the bottom one of the word.
    const words = new Uint32Array(pixels.buffer, pixels.byteOffset, pixels.length / 4);
    const mask = new Uint8Array(Uint32Array.of(0xff).buffer)[0] === 0xff ? 0xff000000 : 0xff;
    for (let i = 0; i < words.length; i++) if ((words[i]! & mask) >>> 0 !== mask >>> 0) return false;
    return true;
  }
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 255) return false;
  return true;
}

/** One row's channels (3 or 4 of RGBA) into `out` at `at`. */
function rowChannels(src: Uint8Array, from: number, width: number, channels: number, out: Uint8Array, at: number): void {
  if (channels === 4) {
    out.set(src.subarray(from, from + width * 4), at);
    return;
  }
  for (let x = 0, s = from, o = at; x < width; x++, s += 4, o += 3) {
    out[o] = src[s]!;
    out[o + 1] = src[s + 1]!;
    out[o + 2] = src[s + 2]!;
  }
}

/** Filters one row (`row`, previous `prior` or null) into out at `at` (+1 for the filter byte). */
function filterRow(row: Uint8Array, prior: Uint8Array | null, bpp: number, out: Uint8Array, at: number): void {
  const n = row.length;
  // Sum of the residues as signed bytes, for Sub and for Up.
  let sub = 0;
  let up = 0;
  for (let i = 0; i < n; i++) {
    const s = (row[i]! - (i >= bpp ? row[i - bpp]! : 0)) & 255;
    sub += s < 128 ? s : 256 - s;
    if (prior) {
      const u = (row[i]! - prior[i]!) & 255;
      up += u < 128 ? u : 256 - u;
    }
  }
  if (prior && up < sub) {
    out[at] = 2;
    for (let i = 0; i < n; i++) out[at + 1 + i] = row[i]! - prior[i]!;
  } else {
    out[at] = 1;
    for (let i = 0; i < n; i++) out[at + 1 + i] = row[i]! - (i >= bpp ? row[i - bpp]! : 0);
  }
}

/** The band's filtered rows, each led by its filter byte. */
export function filterBand(band: PngBand): Uint8Array {
  const { pixels, above, width, rows, channels } = band;
  const stride = width * channels;
  const out = new Uint8Array(rows * (stride + 1));
  let prior: Uint8Array | null = null;
  if (above) {
    prior = new Uint8Array(stride);
    rowChannels(above, 0, width, channels, prior, 0);
  }
  let row = new Uint8Array(stride);
  let spare = new Uint8Array(stride);
  for (let y = 0; y < rows; y++) {
    rowChannels(pixels, y * width * 4, width, channels, row, 0);
    filterRow(row, prior, channels, out, y * (stride + 1));
    prior = row;
    [row, spare] = [spare, row];
  }
  return out;
}

export function adler32(bytes: Uint8Array): number {
  let a = 1;
  let b = 0;
  for (let i = 0; i < bytes.length; ) {
    // 3800 bytes keep b below 2^31 before the reduction.
    const end = Math.min(bytes.length, i + 3800);
    for (; i < end; i++) {
      a += bytes[i]!;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return ((b << 16) | a) >>> 0;
}

/** The Adler-32 of two byte runs joined, from each one's sum and the second one's length. */
export function combineAdler(first: number, second: number, secondLength: number): number {
  const BASE = 65521;
  const rem = secondLength % BASE;
  let a = (first & 0xffff) + (second & 0xffff) + BASE - 1;
  let b = ((rem * (first & 0xffff)) % BASE) + (first >>> 16) + (second >>> 16) + BASE - rem;
  a %= BASE;
  b %= BASE;
  return ((b << 16) | a) >>> 0;
}

// Deflate's length and distance codes: base values and extra bits.
const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/** Length 3–258 → its code index (0–28); distance 1–32768 → its code (0–29). */
const LENGTH_CODE = new Uint8Array(259);
const DIST_CODE = new Uint8Array(32769);
for (let c = 0; c < 29; c++) for (let l = LENGTH_BASE[c]!; l < (c < 28 ? LENGTH_BASE[c + 1]! : 259); l++) LENGTH_CODE[l] = c;
for (let c = 0; c < 30; c++) for (let d = DIST_BASE[c]!; d < (c < 29 ? DIST_BASE[c + 1]! : 32769); d++) DIST_CODE[d] = c;

/** Bits out, least significant first. */
class BitWriter {
  bytes: Uint8Array;
  at = 0;
  private bits = 0;
  private count = 0;

  constructor(capacity: number) {
    this.bytes = new Uint8Array(Math.max(1024, capacity));
  }

  /** Writes the low `n` (≤ 16) bits of `value`. */
  put(value: number, n: number): void {
    this.bits |= value << this.count;
    this.count += n;
    while (this.count >= 8) {
      if (this.at >= this.bytes.length) this.grow();
      this.bytes[this.at++] = this.bits & 255;
      this.bits >>>= 8;
      this.count -= 8;
    }
  }

  align(): void {
    if (this.count > 0) this.put(0, 8 - this.count);
  }

  private grow(): void {
    const bigger = new Uint8Array(this.bytes.length * 2);
    bigger.set(this.bytes);
    this.bytes = bigger;
  }
}

/** Code lengths (≤ `limit`) of a Huffman code for `freq`; unused symbols get 0. */
export function codeLengths(freq: Uint32Array, limit: number): Uint8Array {
  const n = freq.length;
  const lengths = new Uint8Array(n);
  let scaled = Array.from(freq);
  for (;;) {
    const used = scaled.map((f, s) => [f, s] as const).filter(([f]) => f > 0);
    if (used.length === 0) return lengths;
    if (used.length === 1) {
      lengths[used[0]![1]] = 1;
      return lengths;
    }
    // Two queues: the sorted leaves and the merged nodes, whose weights come in order.
    used.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const weight: number[] = used.map(([f]) => f);
    const parent: number[] = used.map(() => -1);
    const merged: number[] = [];
    let leaf = 0;
    let node = 0;
    const take = () => (leaf < used.length && (node >= merged.length || weight[leaf]! <= weight[merged[node]!]!) ? leaf++ : merged[node++]!);
    while (used.length - leaf + merged.length - node > 1) {
      const a = take();
      const b = take();
      const id = weight.length;
      weight.push(weight[a]! + weight[b]!);
      parent.push(-1);
      parent[a] = id;
      parent[b] = id;
      merged.push(id);
    }
    const depth = new Array<number>(weight.length).fill(0);
    for (let id = weight.length - 2; id >= 0; id--) depth[id] = depth[parent[id]!]! + 1;
    let longest = 0;
    for (let k = 0; k < used.length; k++) longest = Math.max(longest, depth[k]!);
    if (longest <= limit) {
      for (let k = 0; k < used.length; k++) lengths[used[k]![1]] = depth[k]!;
      return lengths;
    }
    // Flatten the distribution and try again.
    scaled = scaled.map((f) => (f > 0 ? Math.max(1, f >> 1) : 0));
  }
}

/** Canonical codes of the lengths, bit-reversed for writing least significant bit first. */
function canonicalCodes(lengths: Uint8Array): Uint16Array {
  const count = new Uint16Array(16);
  for (const l of lengths) if (l) count[l]!++;
  const next = new Uint16Array(16);
  let code = 0;
  for (let bits = 1; bits < 16; bits++) {
    code = (code + count[bits - 1]!) << 1;
    next[bits] = code;
  }
  const codes = new Uint16Array(lengths.length);
  for (let s = 0; s < lengths.length; s++) {
    const l = lengths[s]!;
    if (!l) continue;
    let c = next[l]!++;
    let r = 0;
    for (let i = 0; i < l; i++) {
      r = (r << 1) | (c & 1);
      c >>= 1;
    }
    codes[s] = r;
  }
  return codes;
}

/** Symbols of a block: a literal (0–255) or a match as length << 16 | distance. */
const BLOCK_SYMBOLS = 1 << 16;

/** Writes one dynamic-Huffman block of `count` symbols. */
function writeBlock(out: BitWriter, symbols: Uint32Array, count: number, final: boolean): void {
  const litFreq = new Uint32Array(286);
  const distFreq = new Uint32Array(30);
  for (let k = 0; k < count; k++) {
    const s = symbols[k]!;
    if (s < 256) litFreq[s]!++;
    else {
      litFreq[257 + LENGTH_CODE[s >>> 16]!]!++;
      distFreq[DIST_CODE[s & 0xffff]!]!++;
    }
  }
  litFreq[256] = 1;
  // A block without matches still names one distance code.
  if (distFreq.every((f) => f === 0)) distFreq[0] = 1;
  const litLengths = codeLengths(litFreq, 15);
  const distLengths = codeLengths(distFreq, 15);
  let hlit = 286;
  while (hlit > 257 && litLengths[hlit - 1] === 0) hlit--;
  let hdist = 30;
  while (hdist > 1 && distLengths[hdist - 1] === 0) hdist--;
  // The two code-length lists, run-length coded with symbols 16–18.
  const all = [...litLengths.subarray(0, hlit), ...distLengths.subarray(0, hdist)];
  const runs: [number, number][] = [];
  for (let i = 0; i < all.length; ) {
    const l = all[i]!;
    let n = 1;
    while (i + n < all.length && all[i + n] === l) n++;
    let left = n;
    if (l === 0) {
      while (left >= 11) {
        const take = Math.min(138, left);
        runs.push([18, take - 11]);
        left -= take;
      }
      if (left >= 3) {
        runs.push([17, left - 3]);
        left = 0;
      }
    } else {
      runs.push([l, 0]);
      left--;
      while (left >= 3) {
        const take = Math.min(6, left);
        runs.push([16, take - 3]);
        left -= take;
      }
    }
    for (; left > 0; left--) runs.push([l, 0]);
    i += n;
  }
  const clFreq = new Uint32Array(19);
  for (const [s] of runs) clFreq[s]!++;
  const clLengths = codeLengths(clFreq, 7);
  const clCodes = canonicalCodes(clLengths);
  let hclen = 19;
  while (hclen > 4 && clLengths[CODE_LENGTH_ORDER[hclen - 1]!] === 0) hclen--;

  out.put(final ? 1 : 0, 1);
  out.put(2, 2);
  out.put(hlit - 257, 5);
  out.put(hdist - 1, 5);
  out.put(hclen - 4, 4);
  for (let i = 0; i < hclen; i++) out.put(clLengths[CODE_LENGTH_ORDER[i]!]!, 3);
  for (const [s, extra] of runs) {
    out.put(clCodes[s]!, clLengths[s]!);
    if (s === 16) out.put(extra, 2);
    else if (s === 17) out.put(extra, 3);
    else if (s === 18) out.put(extra, 7);
  }
  const litCodes = canonicalCodes(litLengths);
  const distCodes = canonicalCodes(distLengths);
  writeSymbols(out, symbols, count, litCodes, litLengths, distCodes, distLengths);
  out.put(litCodes[256]!, litLengths[256]!);
}

function writeSymbols(out: BitWriter, symbols: Uint32Array, count: number, litCodes: Uint16Array, litLengths: Uint8Array, distCodes: Uint16Array, distLengths: Uint8Array): void {
  for (let k = 0; k < count; k++) {
    const s = symbols[k]!;
    if (s < 256) {
      out.put(litCodes[s]!, litLengths[s]!);
      continue;
    }
    const length = s >>> 16;
    const distance = s & 0xffff;
    const lc = LENGTH_CODE[length]!;
    out.put(litCodes[257 + lc]!, litLengths[257 + lc]!);
    if (LENGTH_EXTRA[lc]) out.put(length - LENGTH_BASE[lc]!, LENGTH_EXTRA[lc]!);
    const dc = DIST_CODE[distance]!;
    out.put(distCodes[dc]!, distLengths[dc]!);
    if (DIST_EXTRA[dc]) out.put(distance - DIST_BASE[dc]!, DIST_EXTRA[dc]!);
  }
}

const HASH_BITS = 15;
const WINDOW = 32768;

/** The length of the match of `data` at `a` (earlier) and `b`, up to `most`. */
function matchLength(data: Uint8Array, a: number, b: number, most: number): number {
  let n = 0;
  while (n < most && data[a + n] === data[b + n]) n++;
  return n;
}

/**
 * LZ77 symbols of data[from, to) into `symbols` (greedy, one hash probe; positions kept in
 * `head`); the count, and where it stopped (before `to` when the block is full).
 */
function tokenize(data: Uint8Array, from: number, to: number, head: Int32Array, symbols: Uint32Array): [number, number] {
  let count = 0;
  let p = from;
  const room = symbols.length - 1;
  while (p < to && count < room) {
    if (p + 3 < to) {
      const h = (Math.imul(data[p]! | (data[p + 1]! << 8) | (data[p + 2]! << 16), 0x9e3779b1) >>> (32 - HASH_BITS)) | 0;
      const candidate = head[h]!;
      head[h] = p;
      const distance = p - candidate;
      if (candidate >= 0 && distance <= WINDOW && data[candidate] === data[p] && data[candidate + 1] === data[p + 1] && data[candidate + 2] === data[p + 2]) {
        const length = matchLength(data, candidate, p, Math.min(258, to - p));
        symbols[count++] = (length << 16) | distance;
        // Keep the positions inside short matches findable.
        if (length <= 16) for (let q = p + 1; q < p + length && q + 2 < to; q++) head[(Math.imul(data[q]! | (data[q + 1]! << 8) | (data[q + 2]! << 16), 0x9e3779b1) >>> (32 - HASH_BITS)) | 0] = q;
        p += length;
        continue;
      }
    }
    symbols[count++] = data[p++]!;
  }
  return [count, p];
}

/** Raw deflate of `data`: final when `last`, else ending byte-aligned with an empty stored block. */
export function deflateRaw(data: Uint8Array, last: boolean): Uint8Array {
  const out = new BitWriter(data.length / 4);
  const head = new Int32Array(1 << HASH_BITS).fill(-1);
  const symbols = new Uint32Array(BLOCK_SYMBOLS);
  let p = 0;
  if (data.length === 0 && last) {
    // An empty final block with fixed codes: the end-of-block code is seven 0 bits.
    out.put(1, 1);
    out.put(1, 2);
    out.put(0, 7);
  }
  while (p < data.length) {
    const [count, next] = tokenize(data, p, data.length, head, symbols);
    p = next;
    writeBlock(out, symbols, count, last && p >= data.length);
  }
  if (!last) {
    // An empty stored block: the output ends on a byte boundary and the stream goes on.
    out.put(0, 1);
    out.put(0, 2);
    out.align();
    out.put(0, 8);
    out.put(0, 8);
    out.put(255, 8);
    out.put(255, 8);
  }
  out.align();
  return out.bytes.slice(0, out.at);
}

/** One band filtered and deflated. */
export function deflateBand(band: PngBand): DeflatedBand {
  const filtered = filterBand(band);
  return { bytes: deflateRaw(filtered, band.last), adler: adler32(filtered), length: filtered.length };
}

const CRC_TABLE = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

function crc32(parts: readonly Uint8Array[]): number {
  let c = -1;
  for (const bytes of parts) for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]!) & 255]! ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function chunk(type: string, parts: readonly Uint8Array[]): Uint8Array[] {
  const length = parts.reduce((n, p) => n + p.length, 0);
  const head = new Uint8Array(8);
  new DataView(head.buffer).setUint32(0, length);
  for (let i = 0; i < 4; i++) head[4 + i] = type.charCodeAt(i);
  const tail = new Uint8Array(4);
  new DataView(tail.buffer).setUint32(0, crc32([head.subarray(4), ...parts]));
  return [head, ...parts, tail];
}

/** The PNG file of the deflated bands, top to bottom. */
export function assemblePng(width: number, height: number, channels: 3 | 4, bands: readonly DeflatedBand[]): Uint8Array {
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  ihdr[8] = 8;
  ihdr[9] = channels === 4 ? 6 : 2;
  let adler = 1;
  for (const band of bands) adler = combineAdler(adler, band.adler, band.length);
  const trailer = new Uint8Array(4);
  new DataView(trailer.buffer).setUint32(0, adler);
  // zlib header: deflate, 32 KiB window, no dictionary, fastest level.
  const idat = [Uint8Array.of(0x78, 0x01), ...bands.map((b) => b.bytes), trailer];
  const parts = [Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a), ...chunk("IHDR", [ihdr]), ...chunk("IDAT", idat), ...chunk("IEND", [])];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** RGBA rows [top, top + rows) of a picture `width` wide. */
export type RowReader = (top: number, rows: number) => Uint8Array;

/** The bands of a picture, `count` of them (fewer for short pictures), each read on its own. */
export function splitBands(read: RowReader, width: number, height: number, count: number): { bands: PngBand[]; channels: 3 | 4 } {
  const per = Math.max(1, Math.ceil(height / count));
  const bands: PngBand[] = [];
  for (let top = 0; top < height; top += per) {
    const rows = Math.min(per, height - top);
    bands.push({ pixels: read(top, rows), above: top > 0 ? read(top - 1, 1) : null, width, rows, channels: 4, last: top + rows >= height });
  }
  const channels = bands.every((b) => opaque(b.pixels)) ? 3 : 4;
  for (const band of bands) band.channels = channels;
  return { bands, channels };
}

/** RGBA rows of whole-picture pixels. */
export const pixelRows = (pixels: Uint8Array, width: number): RowReader => (top, rows) => pixels.subarray(top * width * 4, (top + rows) * width * 4);

/** The whole encoding on this thread. */
export function encodePngPixels(pixels: Uint8Array, width: number, height: number, bandCount = 1): Uint8Array {
  const { bands, channels } = splitBands(pixelRows(pixels, width), width, height, bandCount);
  return assemblePng(width, height, channels, bands.map(deflateBand));
}
