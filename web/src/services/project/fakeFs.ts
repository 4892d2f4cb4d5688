// In-memory stand-in for the shell's file-system plug-in, for tests.
import type { DirEntry } from "../../platform/fs";
import type { FsApi } from "./fileSystem";

export interface FakeFs extends FsApi {
  files: Map<string, Uint8Array>;
  dirs: Set<string>;
  /** Called before each operation; throw from it to inject a failure. */
  fault: (op: string, path: string) => void;
}

const parentOf = (p: string) => p.slice(0, Math.max(0, p.lastIndexOf("/")));
const missing = (p: string) => new Error(`No such file or directory: ${p}`);

export function createFakeFs(): FakeFs {
  const files = new Map<string, Uint8Array>();
  const dirs = new Set<string>([""]);
  const enc = new TextEncoder();
  const dec = new TextDecoder();
  const fake: FakeFs = {
    files,
    dirs,
    fault: () => {},
    async exists(p) {
      fake.fault("exists", p);
      return files.has(p) || dirs.has(p);
    },
    async mkdir(p, o = {}) {
      fake.fault("mkdir", p);
      if (dirs.has(p)) throw new Error(`File exists: ${p}`);
      if (!o.recursive && !dirs.has(parentOf(p))) throw missing(p);
      for (let d = p; d !== "" && !dirs.has(d); d = parentOf(d)) dirs.add(d);
    },
    async readDir(p) {
      fake.fault("readDir", p);
      if (!dirs.has(p)) throw missing(p);
      const out: DirEntry[] = [];
      for (const d of dirs) if (d !== p && parentOf(d) === p) out.push({ name: d.slice(p.length + 1), isDirectory: true, isFile: false, isSymlink: false });
      for (const f of files.keys()) if (parentOf(f) === p) out.push({ name: f.slice(p.length + 1), isDirectory: false, isFile: true, isSymlink: false });
      return out;
    },
    async readFile(p) {
      fake.fault("readFile", p);
      const data = files.get(p);
      if (!data) throw missing(p);
      return data;
    },
    async readTextFile(p) {
      return dec.decode(await fake.readFile(p));
    },
    async writeFile(p, data) {
      fake.fault("writeFile", p);
      if (!dirs.has(parentOf(p))) throw missing(p);
      files.set(p, data);
    },
    async writeTextFile(p, text) {
      await fake.writeFile(p, enc.encode(text));
    },
    async rename(from, to) {
      fake.fault("rename", from);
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
      const data = files.get(from);
      if (!data) throw missing(from);
      if (dirs.has(to)) throw new Error(`Is a directory: ${to}`);
      files.delete(from);
      files.set(to, data);
    },
    async remove(p, o = {}) {
      fake.fault("remove", p);
      if (files.delete(p)) return;
      if (!dirs.has(p)) throw missing(p);
      if (!o.recursive) throw new Error(`Directory not empty: ${p}`);
      for (const f of [...files.keys()]) if (f.startsWith(`${p}/`)) files.delete(f);
      for (const d of [...dirs]) if (d === p || d.startsWith(`${p}/`)) dirs.delete(d);
    },
  };
  return fake;
}
