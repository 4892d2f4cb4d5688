// ZIP files for tests: small archives made in memory, and ones whose headers lie about an
// entry's size (as a zip bomb does).
import JSZip from "jszip";

/** A deflated ZIP file of the given entries. */
export async function zipOf(entries: Record<string, string | Uint8Array>): Promise<Uint8Array> {
  const zip = new JSZip();
  for (const [name, data] of Object.entries(entries)) zip.file(name, data);
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: 9 } });
}

/** A copy of `bytes` whose local and central headers give the entry `name` the unpacked size `declared`. */
export function withDeclaredSize(bytes: Uint8Array, name: string, declared: number): Uint8Array {
  const out = new Uint8Array(bytes);
  const view = new DataView(out.buffer);
  const nameAt = (offset: number, length: number) => new TextDecoder().decode(out.subarray(offset, offset + length));
  let patched = 0;
  for (let i = 0; i + 46 <= out.length; i++) {
    const signature = view.getUint32(i, true);
    if (signature === 0x04034b50 && nameAt(i + 30, view.getUint16(i + 26, true)) === name) {
      view.setUint32(i + 22, declared, true);
      patched++;
    } else if (signature === 0x02014b50 && nameAt(i + 46, view.getUint16(i + 28, true)) === name) {
      view.setUint32(i + 24, declared, true);
      patched++;
    }
  }
  if (patched !== 2) throw new Error(`entry ${name} not found in both headers`);
  return out;
}
