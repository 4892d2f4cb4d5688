import { inflateRawSync, inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { adler32, codeLengths, combineAdler, deflateRaw, encodePngPixels } from "./pngEncoder";

/** The picture back from a PNG of 8-bit RGB or RGBA: width, height, channels and RGBA pixels. */
function decodePng(png: Uint8Array) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat: Uint8Array[] = [];
  const types: string[] = [];
  while (at < png.length) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    types.push(type);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      channels = data[9] === 6 ? 4 : 3;
      expect(data[8]).toBe(8);
    }
    if (type === "IDAT") idat.push(data);
    at += 12 + length;
  }
  expect(types[0]).toBe("IHDR");
  expect(types.at(-1)).toBe("IEND");
  // inflateSync checks the Adler-32 of the stream.
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  expect(raw.length).toBe(height * (stride + 1));
  const rgba = new Uint8Array(width * height * 4);
  let prior = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]!;
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? row[i - channels]! : 0;
      if (filter === 1) row[i] = row[i]! + left;
      else if (filter === 2) row[i] = row[i]! + prior[i]!;
      else expect(filter).toBe(0);
    }
    for (let x = 0; x < width; x++) for (let c = 0; c < 4; c++) rgba[(y * width + x) * 4 + c] = c < channels ? row[x * channels + c]! : 255;
    prior = row;
  }
  return { width, height, channels, rgba };
}

/** A picture of flat stretches, gradients, noise and, when `alpha`, see-through parts. */
function picture(width: number, height: number, alpha: boolean): Uint8Array {
  let seed = 7;
  const noise = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 24;
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const p = (y * width + x) * 4;
      const band = Math.floor((3 * y) / height);
      rgba[p] = band === 0 ? 40 : band === 1 ? (x * 3) & 255 : noise();
      rgba[p + 1] = band === 2 ? noise() : (y * 2) & 255;
      rgba[p + 2] = x < width / 2 ? 200 : noise();
      rgba[p + 3] = alpha && x > width - 5 ? (x * 40) & 255 : 255;
    }
  return rgba;
}

describe("cover PNG encoder", () => {
  it.each([
    ["an opaque picture in one band", 97, 61, false, 1],
    ["an opaque picture in four bands", 97, 61, false, 4],
    ["a see-through picture in three bands", 120, 40, true, 3],
    ["one row", 33, 1, false, 4],
    ["more bands than rows", 5, 3, true, 8],
  ])("encodes %s as a PNG that decodes to its pixels", (_, width, height, alpha, bands) => {
    const pixels = picture(width, height, alpha);
    const decoded = decodePng(encodePngPixels(pixels, width, height, bands));
    expect([decoded.width, decoded.height, decoded.channels]).toEqual([width, height, alpha ? 4 : 3]);
    expect(Buffer.from(decoded.rgba).equals(Buffer.from(pixels))).toBe(true);
  });

  it("compresses flat and repeating pictures", () => {
    const width = 400;
    const height = 300;
    const flat = new Uint8Array(width * height * 4).fill(255);
    expect(encodePngPixels(flat, width, height, 2).length).toBeLessThan(4000);
    // Long inputs span several blocks and far matches.
    const long = Uint8Array.from({ length: 300_000 }, (_, i) => (i % 1000 < 500 ? i % 7 : (i * 31) % 251));
    const raw = deflateRaw(long, true);
    expect(Buffer.from(inflateRawSync(raw)).equals(Buffer.from(long))).toBe(true);
    expect(raw.length).toBeLessThan(long.length / 3);
  });

  it("joins Adler-32 sums as the sum of the joined bytes", () => {
    const a = Uint8Array.from({ length: 70_000 }, (_, i) => (i * 13) & 255);
    const b = Uint8Array.from({ length: 5_555 }, (_, i) => 255 - (i & 255));
    const joined = new Uint8Array(a.length + b.length);
    joined.set(a);
    joined.set(b, a.length);
    expect(combineAdler(adler32(a), adler32(b), b.length)).toBe(adler32(joined));
    expect(combineAdler(1, adler32(b), b.length)).toBe(adler32(b));
  });

  it("keeps Huffman codes within their length limit and complete", () => {
    // Fibonacci frequencies make the deepest tree there is.
    const freq = new Uint32Array(30);
    for (let i = 0, a = 1, b = 1; i < 30; i++, [a, b] = [b, a + b]) freq[i] = a;
    const lengths = codeLengths(freq, 15);
    expect(Math.max(...lengths)).toBeLessThanOrEqual(15);
    expect([...lengths].reduce((kraft, l) => kraft + 2 ** -l, 0)).toBeLessThanOrEqual(1);
    expect(lengths.every((l) => l > 0)).toBe(true);
  });
});
