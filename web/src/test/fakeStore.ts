import type { FakeHostkit } from "./fakeHostkit";

/**
 * Answers the store plug-in's commands from in-memory files, the way the shell does: one map
 * per file name, shared by every load. `files` holds what "save" wrote.
 */
// Store ids stay the same for a path across fakes, since page modules keep their handles.
const ridOfPath = new Map<string, number>();
const pathOfRid = new Map<number, string>();
function ridFor(path: string): number {
  let rid = ridOfPath.get(path);
  if (rid === undefined) {
    rid = 100 + ridOfPath.size;
    ridOfPath.set(path, rid);
    pathOfRid.set(rid, path);
  }
  return rid;
}

export function fakeStores(host: FakeHostkit, initial: Record<string, Record<string, unknown>> = {}) {
  const maps = new Map<number, { path: string; data: Record<string, unknown> }>();
  const files: Record<string, Record<string, unknown>> = structuredClone(initial);
  const open = (path: string) => {
    const rid = ridFor(path);
    if (!maps.has(rid)) maps.set(rid, { path, data: structuredClone(files[path] ?? {}) });
    return rid;
  };
  const map = (rid: unknown) => {
    const path = pathOfRid.get(rid as number);
    if (path === undefined) throw `unknown store ${String(rid)}`;
    return maps.get(open(path))!;
  };
  host
    .respond("plugin:store|load", ({ path }) => open(path as string))
    .respond("plugin:store|get", ({ rid, key }) => {
      const data = map(rid).data;
      const k = key as string;
      return k in data ? [data[k], true] : [null, false];
    })
    .respond("plugin:store|set", ({ rid, key, value }) => {
      map(rid).data[key as string] = value;
      return null;
    })
    .respond("plugin:store|delete", ({ rid, key }) => {
      const data = map(rid).data;
      const had = (key as string) in data;
      delete data[key as string];
      return had;
    })
    .respond("plugin:store|save", ({ rid }) => {
      const entry = map(rid);
      files[entry.path] = structuredClone(entry.data);
      return null;
    });
  return { files };
}
