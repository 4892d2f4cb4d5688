// ZIP files from outside (Word documents, EPUB books, project archives) opened with bounds: every
// entry's declared size is checked against a cap before anything is inflated, and an entry that
// inflates to more than it declares is stopped at that point, so a file whose headers lie cannot
// fill the memory.
import JSZip from "jszip";

export const MB = 1024 * 1024;

export interface ZipLimits {
  /** Largest unpacked size of one entry, in bytes. */
  entry: number;
  /** Largest unpacked size of all entries together, in bytes. */
  total: number;
}

/** How the messages name the file and its kind. */
export interface ZipSubject {
  /** The file's name, as the author knows it. */
  name: string;
  /** "This DOCX file is damaged or not a Word document" and the like. */
  damaged: string;
  /** What an entry is called: "part", "page", "file". */
  entryWord: string;
}

const sizeOf = (bytes: number) => `${Math.round(bytes / MB)} MB`;

/** The size an entry's header declares; the reader keeps it on a private member. */
function declaredSize(entry: JSZip.JSZipObject): number {
  const data = (entry as unknown as { _data?: { uncompressedSize?: unknown } })._data;
  return typeof data?.uncompressedSize === "number" && data.uncompressedSize >= 0 ? data.uncompressedSize : Number.POSITIVE_INFINITY;
}

/** The reader's stream of an entry's inflated chunks (not in its published types). */
interface InflateStream {
  on(event: "data", listener: (chunk: Uint8Array) => void): InflateStream;
  on(event: "error", listener: (error: Error) => void): InflateStream;
  on(event: "end", listener: () => void): InflateStream;
  pause(): void;
  resume(): void;
}

export interface BoundedZip {
  zip: JSZip;
  /** The file entries by name (folders left out). */
  entries: JSZip.JSZipObject[];
  /** An entry's bytes, or null when it is absent. */
  bytes(name: string): Promise<Uint8Array | null>;
  /** An entry's text (UTF-8), or null when it is absent. */
  text(name: string): Promise<string | null>;
  /** Inflates every entry without keeping it, so that a later reader of the same bytes stays in bounds. */
  verifyAll(): Promise<void>;
  /** The bytes of one entry object. */
  read(entry: JSZip.JSZipObject): Promise<Uint8Array>;
}

/**
 * Opens `bytes` as a ZIP file whose entries all declare sizes within `limits`; raises a worded
 * error otherwise (nothing is inflated by the check).
 */
export async function openBoundedZip(bytes: Uint8Array, limits: ZipLimits, subject: ZipSubject): Promise<BoundedZip> {
  let zip: JSZip;
  try {
    zip = await JSZip.loadAsync(bytes);
  } catch (error) {
    console.warn(`Failed to open ${subject.name} as a ZIP file:`, error);
    throw new Error(`${subject.damaged}: “${subject.name}”.`);
  }
  const entries: JSZip.JSZipObject[] = [];
  zip.forEach((_path, entry) => {
    if (!entry.dir) entries.push(entry);
  });
  let total = 0;
  for (const entry of entries) {
    const size = declaredSize(entry);
    if (size > limits.entry) {
      throw new Error(
        `“${subject.name}” cannot be read: its ${subject.entryWord} “${entry.name}” unpacks to more than the ${sizeOf(limits.entry)} one ${subject.entryWord} may be.`,
      );
    }
    total += size;
  }
  if (total > limits.total) {
    throw new Error(`“${subject.name}” cannot be read: it unpacks to more than the ${sizeOf(limits.total)} it may hold in all.`);
  }

  const lies = (entry: JSZip.JSZipObject) =>
    new Error(`“${subject.name}” is damaged: its ${subject.entryWord} “${entry.name}” holds more data than its header says, so it was not read.`);

  /** Inflates one entry, stopping as soon as it passes its declared size. */
  function inflate(entry: JSZip.JSZipObject, keep: boolean): Promise<Uint8Array> {
    const limit = Math.min(declaredSize(entry), limits.entry);
    return new Promise((resolve, reject) => {
      const chunks: Uint8Array[] = [];
      let size = 0;
      let settled = false;
      const stream = (entry as unknown as { internalStream(type: "uint8array"): InflateStream }).internalStream("uint8array");
      const fail = (error: Error) => {
        if (settled) return;
        settled = true;
        stream.pause();
        reject(error);
      };
      stream.on("data", (chunk: Uint8Array) => {
        if (settled) return;
        size += chunk.length;
        if (size > limit) return fail(lies(entry));
        if (keep) chunks.push(chunk);
      });
      stream.on("error", (error: Error) => {
        console.warn(`Failed to unpack ${entry.name} of ${subject.name}:`, error);
        fail(new Error(`${subject.damaged}: “${subject.name}”.`));
      });
      stream.on("end", () => {
        if (settled) return;
        settled = true;
        const out = new Uint8Array(keep ? size : 0);
        let at = 0;
        for (const c of chunks) {
          out.set(c, at);
          at += c.length;
        }
        resolve(out);
      });
      stream.resume();
    });
  }

  const bounded: BoundedZip = {
    zip,
    entries,
    read: (entry) => inflate(entry, true),
    async bytes(name) {
      const entry = zip.file(name);
      return entry && !entry.dir ? inflate(entry, true) : null;
    },
    async text(name) {
      const data = await bounded.bytes(name);
      return data === null ? null : new TextDecoder().decode(data);
    },
    async verifyAll() {
      for (const entry of entries) await inflate(entry, false);
    },
  };
  return bounded;
}
