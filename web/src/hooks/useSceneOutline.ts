import { useRef } from "react";
import { type SceneRecord, useEditorStore } from "../stores/editorStore";

/** What the manuscript tree shows of a scene. */
export type SceneOutline = Pick<SceneRecord, "id" | "chapterId" | "order" | "title">;

const sameOutline = (a: readonly SceneOutline[], b: readonly SceneOutline[]) =>
  a.length === b.length &&
  a.every((x, i) => {
    const y = b[i]!;
    return x === y || (x.id === y.id && x.chapterId === y.chapterId && x.order === y.order && x.title === y.title);
  });

/**
 * The scenes as the tree lays them out: the same list until an id, place or title changes, so
 * new text, and the word counts it changes, render no tree again (rows read their own counts).
 */
export function useSceneOutline(): readonly SceneOutline[] {
  const kept = useRef<readonly SceneOutline[] | null>(null);
  return useEditorStore((s) => {
    if (kept.current && (kept.current === s.scenes || sameOutline(kept.current, s.scenes))) return kept.current;
    kept.current = s.scenes;
    return s.scenes;
  });
}
