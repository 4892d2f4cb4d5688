// Moving on to the next or previous scene when the author keeps scrolling past an end of the
// scroll area: the third wheel attempt in a row at the same boundary moves.
import type { SceneRecord } from "../../stores/editorStore";
import { useEditorStore } from "../../stores/editorStore";

export type ScrollDirection = "next" | "previous";

export const BOUNDARY_ATTEMPTS = 3;

export interface WheelAtArea {
  deltaY: number;
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/** The direction of a wheel event that pushes against an end of the area, else null. */
export function boundaryAttempt({ deltaY, scrollTop, clientHeight, scrollHeight }: WheelAtArea): ScrollDirection | null {
  if (deltaY > 0 && scrollTop + clientHeight >= scrollHeight - 1) return "next";
  if (deltaY < 0 && scrollTop <= 0) return "previous";
  return null;
}

/** Counts boundary attempts; `feed` answers the direction when the count reaches three. */
export function createBoundaryCounter() {
  let direction: ScrollDirection | null = null;
  let count = 0;
  return {
    feed(attempt: ScrollDirection | null): ScrollDirection | null {
      if (attempt === null) {
        direction = null;
        count = 0;
        return null;
      }
      count = attempt === direction ? count + 1 : 1;
      direction = attempt;
      if (count < BOUNDARY_ATTEMPTS) return null;
      count = 0;
      return attempt;
    },
    reset() {
      direction = null;
      count = 0;
    },
  };
}

/** The scene after or before the active one in the book's order, or null. */
export function neighbourScene(direction: ScrollDirection): SceneRecord | null {
  const store = useEditorStore.getState();
  const order = store.getGlobalSceneOrder();
  const at = order.findIndex((s) => s.id === store.activeSceneId);
  if (at < 0) return null;
  return order[at + (direction === "next" ? 1 : -1)] ?? null;
}

/** Opens the scene (and its chapter when that differs) in one store update. */
export function openSceneForScroll(scene: SceneRecord): void {
  const { activeChapterId } = useEditorStore.getState();
  useEditorStore.setState(
    scene.chapterId !== activeChapterId
      ? { activeSceneId: scene.id, activeChapterId: scene.chapterId, activeView: "write", activeSectionId: null, activeSectionCategory: null, navDirty: true }
      : { activeSceneId: scene.id, navDirty: true },
  );
}
