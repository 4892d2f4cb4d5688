// In-memory stand-in for the shell's file-system plug-in, for tests.
import { type DirEntry, FileChangedOnDiskError, FilesNotWrittenError, type ProjectLockAnswer, type ProjectLockHolder, contentFingerprint } from "../../platform/fs";
import type { FsApi } from "./fileSystem";

export interface FakeFs extends FsApi {
  files: Map<string, Uint8Array>;
  dirs: Set<string>;
  /** Called before each operation, and before each step of an atomic write; throw from it to inject a failure. */
  fault: (op: string, path: string) => void;
  /** The plug-in calls made, in order: one entry per native call. */
  calls: { op: string; path: string }[];
  /** The plain writes an atomic write is made of (on its temporary); tests may wrap them. */
  writeFile(path: string, data: Uint8Array): Promise<void>;
  writeTextFile(path: string, contents: string): Promise<void>;
  /** The same folders as another program would see them, taking project locks as process `pid`. */
  asProcess(pid: number): FakeFs;
}

export const FAKE_HOST = "this-host";

const parentOf = (p: string) => p.slice(0, Math.max(0, p.lastIndexOf("/")));
const missing = (p: string) => new Error(`No such file or directory: ${p}`);

export function createFakeFs(): FakeFs {
  const files = new Map<string, Uint8Array>();
  const dirs = new Set<string>([""]);
  const enc = new TextEncoder();
  const dec = new TextDecoder();
  // Temporaries of atomic writes in progress: their steps are part of one call.
  const temporaries = new Set<string>();
  let tempCounter = 0;

  const call = (op: string, path: string, faultOp = op) => {
    if (!temporaries.has(path)) fake.calls.push({ op, path });
    fake.fault(faultOp, path);
  };
  const read = (p: string) => {
    const data = files.get(p);
    if (!data) throw missing(p);
    return data;
  };
  /** As the plug-in checks `expect`: a missing file matches. */
  const changedOnDisk = (p: string, expect: string | undefined) => expect !== undefined && files.has(p) && contentFingerprint(dec.decode(files.get(p)!)) !== expect;
  // Processes whose locks count as alive.
  const alive = new Set<number>([1]);
  function locking(pid: number) {
    return {
      async lockProject(folder: string): Promise<ProjectLockAnswer> {
        const path = `${folder}/proselane-lock.json`;
        const held = files.get(path);
        let movedFrom: string | null = null;
        if (held) {
          const owner = JSON.parse(dec.decode(held)) as ProjectLockHolder & { folder?: string };
          if (owner.pid !== pid && owner.host === FAKE_HOST && alive.has(owner.pid)) return { heldBy: { ...owner, thisHost: true }, movedFrom: null };
          if (owner.pid === pid && owner.folder && owner.folder !== folder) movedFrom = owner.folder;
        }
        files.set(path, enc.encode(JSON.stringify({ host: FAKE_HOST, pid, since: new Date().toISOString(), folder })));
        alive.add(pid);
        return { heldBy: null, movedFrom };
      },
      async unlockProject(folder: string): Promise<void> {
        const path = `${folder}/proselane-lock.json`;
        const held = files.get(path);
        if (held && (JSON.parse(dec.decode(held)) as ProjectLockHolder).pid === pid) files.delete(path);
      },
    };
  }

  /** As the plug-in does it: missing folders made, a temporary sibling written, then renamed. */
  async function atomically(op: string, p: string, write: (temp: string) => Promise<void>, ownCall = true): Promise<void> {
    if (ownCall) call(op, p);
    else fake.fault(op, p);
    for (let d = parentOf(p); d !== "" && !dirs.has(d); d = parentOf(d)) dirs.add(d);
    tempCounter += 1;
    const temp = `${p}.pl-tmp-${tempCounter}-${tempCounter.toString(36).padStart(6, "0")}`;
    temporaries.add(temp);
    try {
      await write(temp);
      await fake.rename(temp, p);
    } finally {
      files.delete(temp);
      temporaries.delete(temp);
    }
  }

  const fake: FakeFs = {
    files,
    dirs,
    fault: () => {},
    calls: [],
    async exists(p) {
      call("exists", p);
      return files.has(p) || dirs.has(p);
    },
    async mkdir(p, o = {}) {
      call("mkdir", p);
      if (dirs.has(p)) throw new Error(`File exists: ${p}`);
      if (!o.recursive && !dirs.has(parentOf(p))) throw missing(p);
      for (let d = p; d !== "" && !dirs.has(d); d = parentOf(d)) dirs.add(d);
    },
    async readDir(p) {
      call("readDir", p);
      if (!dirs.has(p)) throw missing(p);
      const out: DirEntry[] = [];
      for (const d of dirs) if (d !== p && parentOf(d) === p) out.push({ name: d.slice(p.length + 1), isDirectory: true, isFile: false, isSymlink: false });
      for (const f of files.keys()) if (parentOf(f) === p) out.push({ name: f.slice(p.length + 1), isDirectory: false, isFile: true, isSymlink: false });
      return out;
    },
    async readFile(p) {
      call("readFile", p);
      return read(p);
    },
    async readTextFile(p) {
      call("readTextFile", p, "readFile");
      return dec.decode(read(p));
    },
    async writeFile(p, data) {
      call("writeFile", p);
      if (!dirs.has(parentOf(p))) throw missing(p);
      files.set(p, data);
    },
    async writeTextFile(p, text) {
      call("writeTextFile", p, "writeFile");
      if (!dirs.has(parentOf(p))) throw missing(p);
      files.set(p, enc.encode(text));
    },
    writeFileAtomic: (p, data) => atomically("writeFileAtomic", p, (temp) => fake.writeFile(temp, data)),
    writeTextFileAtomic: (p, text, expect) =>
      atomically("writeTextFileAtomic", p, async (temp) => {
        if (changedOnDisk(p, expect)) throw new FileChangedOnDiskError(p);
        await fake.writeTextFile(temp, text);
      }),
    // One native call: each file as an atomic write of its own, every one tried; the last only when all were written.
    async writeTextFilesThen(before, last) {
      call("writeTextFilesThen", last.path);
      const failed: number[] = [];
      const changed: number[] = [];
      let first: unknown = null;
      for (const [index, file] of before.entries()) {
        if (changedOnDisk(file.path, file.expect)) {
          failed.push(index);
          changed.push(index);
          first ??= new FileChangedOnDiskError(file.path);
          continue;
        }
        try {
          await atomically("writeTextFileAtomic", file.path, (temp) => fake.writeTextFile(temp, file.contents), false);
        } catch (error) {
          failed.push(index);
          first ??= error;
        }
      }
      if (failed.length > 0) throw new FilesNotWrittenError(failed, first instanceof Error ? first.message : String(first), changed);
      if (changedOnDisk(last.path, last.expect)) throw new FileChangedOnDiskError(last.path);
      await atomically("writeTextFileAtomic", last.path, (temp) => fake.writeTextFile(temp, last.contents), false);
    },
    async rename(from, to) {
      call("rename", from);
      if (dirs.has(from)) {
        if (files.has(to) || [...files.keys()].some((f) => f.startsWith(`${to}/`))) throw new Error(`Directory not empty: ${to}`);
        if (!dirs.has(parentOf(to))) throw missing(to);
        for (const d of [...dirs]) {
          if (d === from || d.startsWith(`${from}/`)) {
            dirs.delete(d);
            dirs.add(to + d.slice(from.length));
          }
        }
        for (const [f, data] of [...files]) {
          if (f.startsWith(`${from}/`)) {
            files.delete(f);
            files.set(to + f.slice(from.length), data);
          }
        }
        return;
      }
      const data = read(from);
      if (dirs.has(to)) throw new Error(`Is a directory: ${to}`);
      files.delete(from);
      files.set(to, data);
    },
    async remove(p, o = {}) {
      call("remove", p);
      if (files.delete(p)) return;
      if (!dirs.has(p)) throw missing(p);
      if (!o.recursive) throw new Error(`Directory not empty: ${p}`);
      for (const f of [...files.keys()]) if (f.startsWith(`${p}/`)) files.delete(f);
      for (const d of [...dirs]) if (d === p || d.startsWith(`${p}/`)) dirs.delete(d);
    },
    ...locking(1),
    asProcess(pid) {
      const other = Object.create(fake) as FakeFs;
      Object.assign(other, locking(pid));
      return other;
    },
  };
  return fake;
}
