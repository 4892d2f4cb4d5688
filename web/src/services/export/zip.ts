// A ZIP writer whose entries are deflated by the platform's own compressor (CompressionStream,
// native code) instead of a script deflate, which took most of a long book's DOCX export in the
// web view's worker. Entries go in the order given, without folder entries.

/** Whether the platform deflates; without it the caller zips another way. */
export const nativeDeflate = (): boolean => typeof CompressionStream === "function";

let crcTable: Uint32Array | null = null;

/** The CRC-32 of the bytes (ISO 3309, as ZIP takes it). */
export function crc32(bytes: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  const table = crcTable;
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** The raw deflate stream of the bytes, by the platform's compressor. */
async function deflateRaw(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new CompressionStream("deflate-raw");
  const writer = stream.writable.getWriter();
  // Written while read: the stream holds back a write until its output is taken.
  const written = writer.write(bytes as BufferSource).then(() => writer.close());
  const reader = stream.readable.getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  await written;
  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/** MS-DOS time and date of a moment, as ZIP headers carry them (local time, two-second steps). */
function dosTime(date: Date): { time: number; day: number } {
  const year = Math.max(1980, Math.min(2107, date.getFullYear()));
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

const encoder = new TextEncoder();

/**
 * The ZIP file of the entries (texts are written as UTF-8), each deflated, dated `date`.
 * Names are stored as UTF-8 with the flag that says so.
 */
export async function zipDeflated(entries: readonly (readonly [string, string | Uint8Array])[], date = new Date()): Promise<Uint8Array> {
  const { time, day } = dosTime(date);
  const locals: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  // Each entry deflated while the one before is framed.
  const packed = entries.map(async ([name, data]) => {
    const raw = typeof data === "string" ? encoder.encode(data) : data;
    return { name: encoder.encode(name), raw, crc: crc32(raw), deflated: await deflateRaw(raw) };
  });
  for (const entry of packed) {
    const { name, raw, crc, deflated } = await entry;
    if (raw.length > 0xfffffffe || offset > 0xfffffffe) throw new Error("The document is too large for a ZIP file.");
    const header = new Uint8Array(30 + name.length);
    const h = new DataView(header.buffer);
    h.setUint32(0, 0x04034b50, true);
    h.setUint16(4, 20, true); // version needed: deflate
    h.setUint16(6, 0x0800, true); // UTF-8 names
    h.setUint16(8, 8, true); // deflate
    h.setUint16(10, time, true);
    h.setUint16(12, day, true);
    h.setUint32(14, crc, true);
    h.setUint32(18, deflated.length, true);
    h.setUint32(22, raw.length, true);
    h.setUint16(26, name.length, true);
    h.setUint16(28, 0, true);
    header.set(name, 30);
    const record = new Uint8Array(46 + name.length);
    const c = new DataView(record.buffer);
    c.setUint32(0, 0x02014b50, true);
    c.setUint16(4, 20, true); // made by: MS-DOS attributes, version 2.0
    c.setUint16(6, 20, true);
    c.setUint16(8, 0x0800, true);
    c.setUint16(10, 8, true);
    c.setUint16(12, time, true);
    c.setUint16(14, day, true);
    c.setUint32(16, crc, true);
    c.setUint32(20, deflated.length, true);
    c.setUint32(24, raw.length, true);
    c.setUint16(28, name.length, true);
    c.setUint32(42, offset, true);
    record.set(name, 46);
    locals.push(header, deflated);
    central.push(record);
    offset += header.length + deflated.length;
  }
  const directorySize = central.reduce((n, r) => n + r.length, 0);
  if (entries.length > 0xffff || offset > 0xfffffffe) throw new Error("The document is too large for a ZIP file.");
  const end = new Uint8Array(22);
  const e = new DataView(end.buffer);
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, entries.length, true);
  e.setUint16(10, entries.length, true);
  e.setUint32(12, directorySize, true);
  e.setUint32(16, offset, true);
  const out = new Uint8Array(offset + directorySize + end.length);
  let at = 0;
  for (const part of [...locals, ...central, end]) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
