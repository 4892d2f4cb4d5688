// Saved copies of a scene's text: kept per scene (newest first, at most 20), read lazily from
// "snapshots/<scene>/" of the project folder and written back when a save runs.
import { pictureCodec } from "../services/project/pictureAddresses";
import { create } from "zustand";
import { getLiveEditor } from "./liveEditor";
import { type FileSystem, fileSystem, isSafeName } from "../services/project/fileSystem";
import { createId } from "../services/project/format";
import { countWordsInHtml } from "../services/project/htmlText";
import { markdownCodec } from "../services/project/markdown";
import type { BodyCodec } from "../services/project/manuscript";
import { htmlToPlainTextPreserveParas } from "../services/text/plainText";
import { type DiffSegment, computeWordDiff } from "../services/text/wordDiff";
import { useEditorStore } from "./editorStore";
import { flushPendingEdits, registerUnsavedSource, storeSource } from "./unsavedWork";

export const MAX_SNAPSHOTS_PER_SCENE = 20;

export const SNAPSHOT_TRIGGER = {
  MANUAL: "manual",
  AUTO_BEFORE_REWRITE: "auto-before-rewrite",
  AUTO_BEFORE_RESTORE: "auto-before-restore",
} as const;

export type SnapshotTrigger = (typeof SNAPSHOT_TRIGGER)[keyof typeof SNAPSHOT_TRIGGER];

export interface SnapshotRecord {
  id: string;
  sceneId: string;
  label: string;
  content: string;
  plainText: string;
  wordCount: number;
  metadata: { synopsis: string; status: string; pov: string | null };
  createdAt: string;
  trigger: SnapshotTrigger | string;
}

export interface PendingSnapshotDelete {
  sceneId: string;
  snapshotId: string;
}

export interface SnapshotState {
  snapshotsByScene: Record<string, SnapshotRecord[]>;
  loadedSceneIds: Set<string>;
  activeSnapshotId: string | null;
  diffMode: "word" | "paragraph";
  dirtySceneIds: Set<string>;
  pendingDeletes: PendingSnapshotDelete[];

  createSnapshot(sceneId: string, options?: { label?: string; trigger?: SnapshotTrigger | string }): SnapshotRecord | null;
  deleteSnapshot(sceneId: string, snapshotId: string): void;
  renameSnapshot(sceneId: string, snapshotId: string, newLabel: string): void;
  restoreSnapshot(snapshotId: string): Promise<void>;
  setActiveSnapshot(id: string | null): void;
  setDiffMode(mode: "word" | "paragraph"): void;
  computeDiff(snapshotId: string): DiffSegment[] | null;
  getSnapshotCount(sceneId: string): number;
  loadSnapshots(sceneId: string, projectPath: string): Promise<void>;
  saveDirtySnapshots(projectPath: string): Promise<void>;
  markSceneSnapshotsClean(sceneId: string): void;
  removeSnapshotsForScene(sceneId: string): void;
  deleteSnapshotDirectory(sceneId: string, projectPath: string): Promise<void>;
  hasUnsavedSnapshots(): boolean;
  reset(): void;
}

const folderOf = (sceneId: string) => `snapshots/${sceneId}`;

const byNewest = (a: SnapshotRecord, b: SnapshotRecord) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0);

/**
 * Keeps at most 20: the oldest automatic snapshots go first, then the oldest manual ones.
 * `list` is newest first; so is the result.
 */
export function pruneSnapshots(list: SnapshotRecord[]): { kept: SnapshotRecord[]; dropped: SnapshotRecord[] } {
  if (list.length <= MAX_SNAPSHOTS_PER_SCENE) return { kept: list, dropped: [] };
  const manual = list.filter((s) => s.trigger === SNAPSHOT_TRIGGER.MANUAL);
  const automatic = list.filter((s) => s.trigger !== SNAPSHOT_TRIGGER.MANUAL);
  const dropped: SnapshotRecord[] = [];
  let total = list.length;
  while (total > MAX_SNAPSHOTS_PER_SCENE && automatic.length > 0) {
    dropped.push(automatic.pop()!);
    total--;
  }
  while (total > MAX_SNAPSHOTS_PER_SCENE && manual.length > 0) {
    dropped.push(manual.pop()!);
    total--;
  }
  const gone = new Set(dropped);
  return { kept: list.filter((s) => !gone.has(s)), dropped };
}

// ---- files ----

/** The ".md" file of a snapshot: a header of simple "key: value" lines, then the Markdown body. */
export function serializeSnapshotFile(snapshot: SnapshotRecord, codec: BodyCodec): string {
  const lines = [
    "---",
    `id: ${snapshot.id}`,
    `label: ${JSON.stringify(snapshot.label)}`,
    `wordCount: ${snapshot.wordCount}`,
    `trigger: ${snapshot.trigger}`,
    `createdAt: ${snapshot.createdAt}`,
  ];
  if (snapshot.metadata.synopsis) lines.push(`synopsis: ${JSON.stringify(snapshot.metadata.synopsis)}`);
  if (snapshot.metadata.status) lines.push(`status: ${snapshot.metadata.status}`);
  if (snapshot.metadata.pov) lines.push(`pov: ${snapshot.metadata.pov}`);
  lines.push("---", "", codec.htmlToMarkdown(snapshot.content));
  return lines.join("\n");
}

export function snapshotIndex(list: SnapshotRecord[]): string {
  return JSON.stringify(
    list.map((s) => ({ id: s.id, label: s.label, wordCount: s.wordCount, trigger: s.trigger, createdAt: s.createdAt })),
    null,
    2,
  );
}

function headerValue(raw: string): string | number {
  const quoted = raw.length >= 2 && ((raw.startsWith('"') && raw.endsWith('"')) || (raw.startsWith("'") && raw.endsWith("'")));
  if (quoted) {
    try {
      const value: unknown = JSON.parse(raw);
      if (typeof value === "string") return value;
    } catch {
      // Not JSON: the text between the quotes.
    }
    return raw.slice(1, -1);
  }
  if (/^\d+$/.test(raw)) return Number(raw);
  return raw;
}

/** A snapshot file read back; null when it does not have the expected shape. */
export function parseSnapshotFile(text: string, fileName: string, sceneId: string, codec: BodyCodec): SnapshotRecord | null {
  if (!text.startsWith("---\n")) return null;
  const close = text.indexOf("\n---\n", 3);
  if (close < 0) return null;
  const header: Record<string, string | number> = {};
  for (const line of text.slice(4, close).split("\n")) {
    const colon = line.indexOf(":");
    if (colon < 0) continue;
    header[line.slice(0, colon).trim()] = headerValue(line.slice(colon + 1).trim());
  }
  const str = (key: string): string | null => (header[key] === undefined ? null : String(header[key]));
  const stem = fileName.replace(/\.md$/, "");
  const id = str("id");
  const content = codec.markdownToHtml(text.slice(close + 5).trim());
  const counted = typeof header.wordCount === "number" && header.wordCount !== 0 ? header.wordCount : countWordsInHtml(content);
  return {
    id: id && isSafeName(id) ? id : stem,
    sceneId,
    label: str("label") ?? "",
    content,
    plainText: htmlToPlainTextPreserveParas(content),
    wordCount: counted,
    metadata: { synopsis: str("synopsis") ?? "", status: str("status") ?? "draft", pov: str("pov") },
    createdAt: str("createdAt") ?? str("created") ?? "",
    trigger: str("trigger") ?? SNAPSHOT_TRIGGER.MANUAL,
  };
}

// ---- store ----

export interface SnapshotEnv {
  fs: Pick<FileSystem, "readFile" | "writeFile" | "listDirectory" | "ensureDirectory" | "deleteFile" | "deleteDirectory">;
  codec: BodyCodec;
  editor: typeof useEditorStore;
  /** Flushes the editor's buffers before a restore reads the scene. */
  flush?: () => void | Promise<void>;
  /** Replaces the open document of the editor, when the scene is open in it. */
  replaceOpenDocument?: (sceneId: string, html: string) => void;
}

const defaultLabel = () => new Date().toLocaleString();

function replaceLiveDocument(editor: typeof useEditorStore) {
  return (sceneId: string, html: string) => {
    if (editor.getState().activeSceneId !== sceneId) return;
    const live = getLiveEditor();
    if (!live || live.isDestroyed) return;
    live.commands.setContent(html);
  };
}

export function createSnapshotStore(env: SnapshotEnv) {
  const { fs, codec, editor } = env;
  const replaceOpen = env.replaceOpenDocument ?? replaceLiveDocument(editor);
  // Changes to each scene's list, so a save marks clean only what it wrote.
  const revisions = new Map<string, number>();
  const bump = (sceneId: string) => revisions.set(sceneId, (revisions.get(sceneId) ?? 0) + 1);
  // Bumped by reset, so reads of a closed project are dropped.
  let generation = 0;
  const loading = new Map<string, Promise<void>>();
  let saving: Promise<unknown> = Promise.resolve();

  return create<SnapshotState>()((set, get) => {
    /** Replaces a scene's list, queues the files of what was dropped and marks the scene dirty. */
    function putList(sceneId: string, list: SnapshotRecord[], extraDeletes: SnapshotRecord[] = []) {
      const { kept, dropped } = pruneSnapshots(list);
      const gone = [...extraDeletes, ...dropped];
      bump(sceneId);
      set((s) => {
        const dirtySceneIds = new Set(s.dirtySceneIds);
        dirtySceneIds.add(sceneId);
        const goneIds = new Set(gone.map((g) => g.id));
        return {
          snapshotsByScene: { ...s.snapshotsByScene, [sceneId]: kept },
          dirtySceneIds,
          pendingDeletes: gone.length === 0 ? s.pendingDeletes : [...s.pendingDeletes, ...gone.map((g) => ({ sceneId, snapshotId: g.id }))],
          activeSnapshotId: s.activeSnapshotId && goneIds.has(s.activeSnapshotId) ? null : s.activeSnapshotId,
        };
      });
    }

    async function writeScenes(projectPath: string, captured: SnapshotState): Promise<void> {
      const deletes = captured.pendingDeletes;
      const dirty = [...captured.dirtySceneIds];
      if (deletes.length === 0 && dirty.length === 0) return;
      const written = new Map(dirty.map((id) => [id, revisions.get(id) ?? 0]));
      for (const { sceneId, snapshotId } of deletes) {
        if (!isSafeName(sceneId) || !isSafeName(snapshotId)) continue;
        await fs.deleteFile(projectPath, `${folderOf(sceneId)}/${snapshotId}.md`).catch(() => {});
      }
      for (const sceneId of dirty) {
        const list = captured.snapshotsByScene[sceneId] ?? [];
        if (list.length === 0 || !isSafeName(sceneId)) continue;
        const folder = folderOf(sceneId);
        await fs.ensureDirectory(projectPath, folder);
        for (const snapshot of list) {
          if (!isSafeName(snapshot.id)) continue;
          await fs.writeFile(projectPath, `${folder}/${snapshot.id}.md`, serializeSnapshotFile(snapshot, pictureCodec(codec, projectPath)));
        }
        await fs.writeFile(projectPath, `${folder}/index.json`, snapshotIndex(list));
      }
      set((s) => {
        const dirtySceneIds = new Set(s.dirtySceneIds);
        for (const [id, rev] of written) if ((revisions.get(id) ?? 0) === rev) dirtySceneIds.delete(id);
        const done = new Set(deletes);
        return { dirtySceneIds, pendingDeletes: s.pendingDeletes.filter((d) => !done.has(d)) };
      });
    }

    /** Saves run one after another, each with the state of the moment it was asked for. */
    function queueSave(projectPath: string): Promise<void> {
      const captured = get();
      const work = () => writeScenes(projectPath, captured);
      const run = saving.then(work, work);
      saving = run.catch(() => {});
      return run;
    }

    return {
      snapshotsByScene: {},
      loadedSceneIds: new Set(),
      activeSnapshotId: null,
      diffMode: "word",
      dirtySceneIds: new Set(),
      pendingDeletes: [],

      createSnapshot(sceneId, options = {}) {
        const scene = editor.getState().scenes.find((s) => s.id === sceneId);
        if (!scene) return null;
        const existing = get().snapshotsByScene[sceneId] ?? [];
        // Times only move forward within a scene, so the newest is always first.
        let createdAt = new Date().toISOString();
        const newest = existing[0]?.createdAt;
        if (newest && createdAt <= newest) {
          const next = Date.parse(newest) + 1;
          if (Number.isFinite(next)) createdAt = new Date(next).toISOString();
        }
        const content = scene.content ?? "";
        const snapshot: SnapshotRecord = {
          id: createId(),
          sceneId,
          label: options.label ?? defaultLabel(),
          content,
          plainText: htmlToPlainTextPreserveParas(content),
          wordCount: countWordsInHtml(content),
          metadata: { synopsis: scene.synopsis ?? "", status: scene.status ?? "draft", pov: scene.pov ?? null },
          createdAt,
          trigger: options.trigger ?? SNAPSHOT_TRIGGER.MANUAL,
        };
        putList(sceneId, [snapshot, ...existing]);
        return snapshot;
      },

      deleteSnapshot(sceneId, snapshotId) {
        const list = get().snapshotsByScene[sceneId] ?? [];
        const target = list.find((s) => s.id === snapshotId);
        if (!target) return;
        putList(
          sceneId,
          list.filter((s) => s !== target),
          [target],
        );
      },

      renameSnapshot(sceneId, snapshotId, newLabel) {
        const list = get().snapshotsByScene[sceneId] ?? [];
        if (!list.some((s) => s.id === snapshotId)) return;
        putList(
          sceneId,
          list.map((s) => (s.id === snapshotId ? { ...s, label: newLabel } : s)),
        );
      },

      async restoreSnapshot(snapshotId) {
        // Edits still in the editor's buffers belong to the text being replaced.
        await (env.flush ?? flushPendingEdits)();
        let snapshot: SnapshotRecord | undefined;
        for (const list of Object.values(get().snapshotsByScene)) {
          snapshot = list.find((s) => s.id === snapshotId);
          if (snapshot) break;
        }
        if (!snapshot) return;
        const sceneId = snapshot.sceneId;
        if (!editor.getState().scenes.some((s) => s.id === sceneId)) return;
        get().createSnapshot(sceneId, {
          label: `Before restore: ${snapshot.label}`,
          trigger: SNAPSHOT_TRIGGER.AUTO_BEFORE_RESTORE,
        });
        editor.getState().updateSceneContent(sceneId, snapshot.content, snapshot.wordCount);
        replaceOpen(sceneId, snapshot.content);
      },

      setActiveSnapshot: (id) => set({ activeSnapshotId: id }),
      setDiffMode: (mode) => set({ diffMode: mode }),

      computeDiff(snapshotId) {
        for (const list of Object.values(get().snapshotsByScene)) {
          const snapshot = list.find((s) => s.id === snapshotId);
          if (!snapshot) continue;
          const scene = editor.getState().scenes.find((s) => s.id === snapshot.sceneId);
          if (!scene) return null;
          return computeWordDiff(snapshot.plainText, htmlToPlainTextPreserveParas(scene.content ?? ""));
        }
        return null;
      },

      getSnapshotCount: (sceneId) => get().snapshotsByScene[sceneId]?.length ?? 0,

      loadSnapshots(sceneId, projectPath) {
        if (get().loadedSceneIds.has(sceneId)) return Promise.resolve();
        const running = loading.get(sceneId);
        if (running) return running;
        const started = generation;
        const markLoaded = () =>
          set((s) => {
            const loadedSceneIds = new Set(s.loadedSceneIds);
            loadedSceneIds.add(sceneId);
            return { loadedSceneIds };
          });
        const work = (async () => {
          if (!isSafeName(sceneId)) return markLoaded();
          const folder = folderOf(sceneId);
          let names: string[];
          try {
            names = await fs.listDirectory(projectPath, folder);
          } catch {
            if (generation === started) markLoaded();
            return;
          }
          const read: SnapshotRecord[] = [];
          for (const name of names) {
            if (!name.endsWith(".md") || !isSafeName(name)) continue;
            try {
              const parsed = parseSnapshotFile(await fs.readFile(projectPath, `${folder}/${name}`), name, sceneId, pictureCodec(codec, projectPath));
              if (parsed) read.push(parsed);
            } catch (error) {
              console.error(`Failed to load snapshot ${name}`, error);
            }
          }
          if (generation !== started) return;
          const inMemory = get().snapshotsByScene[sceneId] ?? [];
          const kept = new Set(inMemory.map((s) => s.id));
          const queued = new Set(get().pendingDeletes.filter((d) => d.sceneId === sceneId).map((d) => d.snapshotId));
          const merged = [...inMemory, ...read.filter((s) => !kept.has(s.id) && !queued.has(s.id))].sort(byNewest);
          const { kept: list, dropped } = pruneSnapshots(merged);
          if (dropped.length > 0) putList(sceneId, merged);
          else set((s) => ({ snapshotsByScene: { ...s.snapshotsByScene, [sceneId]: list } }));
          markLoaded();
        })().finally(() => loading.delete(sceneId));
        loading.set(sceneId, work);
        return work;
      },

      saveDirtySnapshots: (projectPath) => queueSave(projectPath),

      markSceneSnapshotsClean(sceneId) {
        set((s) => {
          if (!s.dirtySceneIds.has(sceneId)) return {};
          const dirtySceneIds = new Set(s.dirtySceneIds);
          dirtySceneIds.delete(sceneId);
          return { dirtySceneIds };
        });
      },

      removeSnapshotsForScene(sceneId) {
        set((s) => {
          const list = s.snapshotsByScene[sceneId] ?? [];
          const snapshotsByScene = { ...s.snapshotsByScene };
          delete snapshotsByScene[sceneId];
          const loadedSceneIds = new Set(s.loadedSceneIds);
          loadedSceneIds.delete(sceneId);
          const dirtySceneIds = new Set(s.dirtySceneIds);
          dirtySceneIds.delete(sceneId);
          return {
            snapshotsByScene,
            loadedSceneIds,
            dirtySceneIds,
            pendingDeletes: s.pendingDeletes.filter((d) => d.sceneId !== sceneId),
            activeSnapshotId: list.some((x) => x.id === s.activeSnapshotId) ? null : s.activeSnapshotId,
          };
        });
        bump(sceneId);
      },

      async deleteSnapshotDirectory(sceneId, projectPath) {
        if (!isSafeName(sceneId)) return;
        await fs.deleteDirectory(projectPath, folderOf(sceneId)).catch(() => {});
      },

      hasUnsavedSnapshots: () => get().dirtySceneIds.size > 0 || get().pendingDeletes.length > 0,

      reset() {
        generation++;
        loading.clear();
        revisions.clear();
        set({
          snapshotsByScene: {},
          loadedSceneIds: new Set(),
          activeSnapshotId: null,
          diffMode: "word",
          dirtySceneIds: new Set(),
          pendingDeletes: [],
        });
      },
    };
  });
}

export type SnapshotStore = ReturnType<typeof createSnapshotStore>;

export const useSnapshotStore: SnapshotStore = createSnapshotStore({ fs: fileSystem, codec: markdownCodec, editor: useEditorStore });

registerUnsavedSource(
  "snapshots",
  storeSource(
    useSnapshotStore,
    (s) => (s.hasUnsavedSnapshots() ? "edits" : null),
    (s) => `${s.dirtySceneIds.size}|${s.pendingDeletes.length}`,
  ),
);

/**
 * Writes what a closing project still holds unsaved to its folder, then empties the store.
 * The state is taken at once, so the reset right after does not lose it.
 */
export function saveAndResetSnapshots(store: SnapshotStore, projectPath: string | null): Promise<void> {
  const pending = projectPath && store.getState().hasUnsavedSnapshots() ? store.getState().saveDirtySnapshots(projectPath) : Promise.resolve();
  store.getState().reset();
  return pending;
}
