// The write view's editor block with the reference pane beside or below it, divided by a
// draggable divider (double click: back to halves).
import { type MouseEvent as ReactMouseEvent, type ReactNode, type RefObject, useRef } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { DEFAULT_PRIMARY_RATIO, type SplitOrientation, clampRatio, useSplitPaneStore } from "../../stores/splitPaneStore";
import { ReferencePane } from "./ReferencePane";
import "./splitPane.css";

export const DIVIDER_SIZE = 4;

/** The ratio for a pointer at `offset` from the start of an area of `size`, clamped to 20..80. */
export function ratioAt(offset: number, size: number): number {
  return size > 0 ? clampRatio((offset / size) * 100) : DEFAULT_PRIMARY_RATIO;
}

function SplitDivider({ areaRef, orientation }: { areaRef: RefObject<HTMLDivElement | null>; orientation: SplitOrientation }) {
  const onMouseDown = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const cursor = orientation === "vertical" ? "col-resize" : "row-resize";
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = cursor;
    body.userSelect = "none";
    const onMove = (ev: MouseEvent) => {
      const area = areaRef.current;
      if (!area) return;
      const rect = area.getBoundingClientRect();
      const ratio = orientation === "vertical" ? ratioAt(ev.clientX - rect.left, rect.width) : ratioAt(ev.clientY - rect.top, rect.height);
      useSplitPaneStore.getState().setPrimaryRatio(ratio);
    };
    const onUp = () => {
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
  };
  return (
    <div
      className="split-divider"
      role="separator"
      aria-orientation={orientation === "vertical" ? "vertical" : "horizontal"}
      data-orientation={orientation}
      onMouseDown={onMouseDown}
      onDoubleClick={() => useSplitPaneStore.getState().setPrimaryRatio(DEFAULT_PRIMARY_RATIO)}
    />
  );
}

/** `children` is the editor block (the chapter context bar above the editor). */
export function SplitEditorContainer({ children }: { children: ReactNode }) {
  const isOpen = useSplitPaneStore((s) => s.isOpen);
  const orientation = useSplitPaneStore((s) => s.orientation);
  const ratio = useSplitPaneStore((s) => s.primaryRatio);
  const focusMode = useEditorStore((s) => s.focusMode);
  const areaRef = useRef<HTMLDivElement>(null);
  const split = isOpen && !focusMode;
  return (
    <div className="split-editor" ref={areaRef} data-orientation={orientation} data-split={split || undefined}>
      <div className="split-primary" style={split ? { flex: `${ratio} 1 0` } : undefined}>
        {children}
      </div>
      {split && (
        <>
          <SplitDivider areaRef={areaRef} orientation={orientation} />
          <div className="split-secondary" style={{ flex: `${100 - ratio} 1 0` }}>
            <ReferencePane />
          </div>
        </>
      )}
    </div>
  );
}
