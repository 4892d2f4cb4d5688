import { create } from "zustand";
import { createId } from "../services/project/format";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export interface CommentRecord {
  id: string;
  text: string;
  createdAt: string;
  modifiedAt: string;
  resolved: boolean;
}

export type CommentUpdates = Partial<Pick<CommentRecord, "text" | "resolved">>;

interface CommentState {
  /** Scene id → comment id → record; insertion order is the order the comments were added. */
  sceneComments: Record<string, Record<string, CommentRecord>>;
  activeCommentId: string | null;
  panelOpen: boolean;
  dirty: boolean;
  /** Bumped by every change; a save marks clean only when nothing changed while it wrote. */
  revision: number;

  addComment(sceneId: string, text?: string): string;
  updateComment(sceneId: string, commentId: string, updates: CommentUpdates): void;
  deleteComment(sceneId: string, commentId: string): void;
  resolveComment(sceneId: string, commentId: string): void;
  unresolveComment(sceneId: string, commentId: string): void;
  getCommentsForScene(sceneId: string): CommentRecord[];
  getCommentById(sceneId: string, commentId: string): CommentRecord | null;
  getCommentCount(sceneId: string): number;
  setActiveComment(commentId: string | null): void;
  clearActiveComment(): void;
  togglePanel(): void;
  openPanel(): void;
  closePanel(): void;
  loadSceneComments(sceneId: string, comments: CommentRecord[]): void;
  exportSceneComments(sceneId: string): CommentRecord[];
  markClean(): void;
  reset(): void;
}

const now = () => new Date().toISOString();

export const useCommentStore = create<CommentState>()((set, get) => ({
  sceneComments: {},
  activeCommentId: null,
  panelOpen: false,
  dirty: false,
  revision: 0,

  addComment(sceneId, text = "") {
    const id = createId();
    const time = now();
    const record: CommentRecord = { id, text, createdAt: time, modifiedAt: time, resolved: false };
    set((s) => ({
      sceneComments: { ...s.sceneComments, [sceneId]: { ...(s.sceneComments[sceneId] ?? {}), [id]: record } },
      activeCommentId: id,
      dirty: true,
      revision: s.revision + 1,
    }));
    return id;
  },

  updateComment(sceneId, commentId, updates) {
    const current = get().sceneComments[sceneId]?.[commentId];
    if (!current) return;
    const next: CommentRecord = { ...current, ...updates, id: current.id, modifiedAt: now() };
    set((s) => ({
      sceneComments: { ...s.sceneComments, [sceneId]: { ...s.sceneComments[sceneId], [commentId]: next } },
      dirty: true,
      revision: s.revision + 1,
    }));
  },

  deleteComment(sceneId, commentId) {
    set((s) => {
      const scene = { ...(s.sceneComments[sceneId] ?? {}) };
      delete scene[commentId];
      return {
        sceneComments: { ...s.sceneComments, [sceneId]: scene },
        activeCommentId: s.activeCommentId === commentId ? null : s.activeCommentId,
        dirty: true,
        revision: s.revision + 1,
      };
    });
  },

  resolveComment: (sceneId, commentId) => get().updateComment(sceneId, commentId, { resolved: true }),
  unresolveComment: (sceneId, commentId) => get().updateComment(sceneId, commentId, { resolved: false }),

  getCommentsForScene(sceneId) {
    const scene = get().sceneComments[sceneId];
    if (!scene) return [];
    // Stable sort keeps insertion order among equal times.
    return Object.values(scene).sort((a, b) => Date.parse(a.createdAt) - Date.parse(b.createdAt));
  },

  getCommentById: (sceneId, commentId) => get().sceneComments[sceneId]?.[commentId] ?? null,

  getCommentCount(sceneId) {
    const scene = get().sceneComments[sceneId];
    return scene ? Object.values(scene).filter((c) => !c.resolved).length : 0;
  },

  setActiveComment: (commentId) => set({ activeCommentId: commentId }),
  clearActiveComment: () => set({ activeCommentId: null }),
  togglePanel: () => set((s) => ({ panelOpen: !s.panelOpen })),
  openPanel: () => set({ panelOpen: true }),
  closePanel: () => set({ panelOpen: false }),

  loadSceneComments(sceneId, comments) {
    const scene: Record<string, CommentRecord> = {};
    for (const c of comments) scene[c.id] = c;
    set((s) => ({ sceneComments: { ...s.sceneComments, [sceneId]: scene } }));
  },

  exportSceneComments: (sceneId) => Object.values(get().sceneComments[sceneId] ?? {}),

  markClean: () => set({ dirty: false }),

  reset: () =>
    set((s) => ({ sceneComments: {}, activeCommentId: null, panelOpen: false, dirty: false, revision: s.revision + 1 })),
}));

registerUnsavedSource("comments", storeSource(useCommentStore, (s) => (s.dirty ? "edits" : null), (s) => String(s.dirty)));
