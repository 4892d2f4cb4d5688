// For tests: the program's answers to `read_file` over files held in memory, whole (base64) or a
// stretch at a time as the program gives them, and `read_dir` of their folders.
import { bytesToBase64 } from "./base64";

/** What of the test's stand-in bridge this needs: answers by command. */
interface Answering {
  respond(name: string, responder: (args: Record<string, unknown>) => unknown): unknown;
}

export interface FakeFileReads {
  files: Map<string, Uint8Array>;
  /** Each file's version; a test that changes a file between reads changes it too. */
  versions: Map<string, string>;
  /** The reads asked for, in order: the path with its offset and length (undefined for a whole read). */
  reads: { path: string; offset?: number; length?: number }[];
  /** Runs before each read is answered, so that a test can change the file between stretches. */
  beforeRead?: (read: { path: string; offset?: number; length?: number }) => void;
}

export function serveFileReads(host: Answering, files: Map<string, Uint8Array>): FakeFileReads {
  const served: FakeFileReads = { files, versions: new Map(), reads: [] };
  host.respond("plugin:fs|read_file", (args) => {
    const path = args.path as string;
    const read = { path, offset: args.offset as number | undefined, length: args.length as number | undefined };
    served.reads.push(read);
    served.beforeRead?.(read);
    const bytes = served.files.get(path);
    if (!bytes) throw `failed to open file at path: ${path} with error: No such file or directory (os error 2)`;
    if (read.offset === undefined && read.length === undefined) return bytesToBase64(bytes);
    const from = Math.min(bytes.length, read.offset ?? 0);
    const to = read.length === undefined ? bytes.length : Math.min(bytes.length, from + read.length);
    return { data: bytesToBase64(bytes.subarray(from, to)), size: bytes.length, version: served.versions.get(path) ?? "1" };
  });
  host.respond("plugin:fs|read_dir", (args) => {
    const dir = `${args.path as string}/`;
    const names = new Map<string, boolean>();
    for (const path of served.files.keys()) {
      if (!path.startsWith(dir)) continue;
      const rest = path.slice(dir.length);
      const slash = rest.indexOf("/");
      names.set(slash < 0 ? rest : rest.slice(0, slash), slash >= 0);
    }
    return [...names].map(([name, isDirectory]) => ({ name, isDirectory, isFile: !isDirectory, isSymlink: false }));
  });
  return served;
}
