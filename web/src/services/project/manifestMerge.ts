// project.json changed by another program while the project is open: what of its change can be
// taken into the open project without losing anything (a new title or author, chapters and
// scenes it added), and whether that is all it changed. Everything else stays as the open
// project has it, and the other program's file is then kept beside (see fileSystem).
import type { BodyEntry, ChapterEntry, SceneEntry } from "./format";
import type { KeptEntry } from "./manifest";

export const MANIFEST_FIELDS = ["title", "subtitle", "author", "genre"] as const;
export type ManifestField = (typeof MANIFEST_FIELDS)[number];

/** What the open project has: its top-level fields and the ids of what it holds. */
export interface OpenManifest {
  fields: Record<ManifestField, unknown>;
  partIds: ReadonlySet<string>;
  chapterIds: ReadonlySet<string>;
  sceneIds: ReadonlySet<string>;
}

export interface ManifestMerge {
  /** Fields the other program changed and the open project did not: taken. */
  adopt: Partial<Record<ManifestField, unknown>>;
  /** Parts and chapters it added at the top of the body, where it put them. */
  body: KeptEntry<BodyEntry>[];
  /** Chapters it added to a part the open project has, by part id. */
  partChildren: Map<string, KeptEntry<ChapterEntry>[]>;
  /** Scenes it added to a chapter the open project has, by chapter id. */
  scenes: Map<string, KeptEntry<SceneEntry>[]>;
  /** Whether the rest of its file is as it was read (so nothing of it is lost by writing ours). */
  complete: boolean;
  /** What was taken, in words. */
  merged: string[];
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const list = (v: unknown): Obj[] => (Array.isArray(v) ? v.filter(isObj) : []);
const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Every id that a manifest's body names (parts, chapters, scenes). */
function bodyIds(manifest: Obj): Set<string> {
  const ids = new Set<string>();
  const walk = (entries: Obj[]) => {
    for (const e of entries) {
      if (typeof e.id === "string") ids.add(e.id);
      walk(list(e.children));
    }
  };
  walk(list(isObj(manifest.structure) ? manifest.structure.body : undefined));
  return ids;
}

const label = (e: Obj) => (typeof e.title === "string" && e.title ? e.title : typeof e.dir === "string" ? e.dir : String(e.id));

/**
 * Compares the manifest as it was read (`base`) with the other program's (`theirs`) and the open
 * project. Without a base (never read), or with a file that is not a manifest, nothing is taken.
 */
export function mergeOutsideManifest(base: unknown, theirs: unknown, open: OpenManifest): ManifestMerge {
  const out: ManifestMerge = { adopt: {}, body: [], partChildren: new Map(), scenes: new Map(), complete: false, merged: [] };
  if (!isObj(base) || !isObj(theirs)) return out;
  // What is left of theirs once what is taken is taken out; equal to base when nothing else changed.
  const rest: Obj = JSON.parse(JSON.stringify(theirs)) as Obj;
  rest.modified = base.modified;

  for (const field of MANIFEST_FIELDS) {
    const [was, now, ours] = [base[field] ?? null, theirs[field] ?? null, open.fields[field] ?? null];
    if (same(was, now)) continue;
    if (same(ours, was)) {
      out.adopt[field] = now;
      out.merged.push(`its ${field} “${String(now ?? "")}”`);
      rest[field] = base[field];
    } else if (same(ours, now)) {
      rest[field] = base[field];
    }
  }

  const known = bodyIds(base);
  const isNew = (e: Obj) => typeof e.id === "string" && !known.has(e.id) && !open.partIds.has(e.id) && !open.chapterIds.has(e.id);
  const structure = isObj(rest.structure) ? rest.structure : null;
  const body = structure ? list(structure.body) : [];
  const keptBody: Obj[] = [];
  body.forEach((entry, index) => {
    if ((entry.type === "chapter" || entry.type === "part") && isNew(entry)) {
      out.body.push({ entry: entry as unknown as BodyEntry, index });
      out.merged.push(`its new ${entry.type} “${label(entry)}”`);
      return;
    }
    keptBody.push(entry);
    const chapters = entry.type === "part" ? [entry] : [];
    for (const part of chapters) {
      const id = String(part.id);
      if (!open.partIds.has(id) || !Array.isArray(part.children)) continue;
      const kept: Obj[] = [];
      list(part.children).forEach((child, i) => {
        if (child.type === "chapter" && isNew(child)) {
          if (!out.partChildren.has(id)) out.partChildren.set(id, []);
          out.partChildren.get(id)!.push({ entry: child as unknown as ChapterEntry, index: i });
          out.merged.push(`its new chapter “${label(child)}”`);
        } else kept.push(child);
      });
      part.children = kept;
    }
    const inChapters = entry.type === "chapter" ? [entry] : entry.type === "part" ? list(entry.children) : [];
    for (const chapter of inChapters) {
      const id = String(chapter.id);
      if (!open.chapterIds.has(id) || !Array.isArray(chapter.children)) continue;
      const kept: Obj[] = [];
      list(chapter.children).forEach((scene, i) => {
        if (scene.type === "scene" && typeof scene.id === "string" && !known.has(scene.id) && !open.sceneIds.has(scene.id)) {
          if (!out.scenes.has(id)) out.scenes.set(id, []);
          out.scenes.get(id)!.push({ entry: scene as unknown as SceneEntry, index: i });
          out.merged.push(`its new scene file “${String(scene.file)}”`);
        } else kept.push(scene);
      });
      chapter.children = kept;
    }
  });
  if (structure) structure.body = keptBody;
  out.complete = same(rest, base);
  return out;
}
