import { type MouseEvent, useRef } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

function dragBody(onMove: (x: number) => void) {
  document.body.style.cursor = "col-resize";
  document.body.style.userSelect = "none";
  const move = (e: globalThis.MouseEvent) => onMove(e.clientX);
  const up = () => {
    document.removeEventListener("mousemove", move);
    document.removeEventListener("mouseup", up);
    document.body.style.cursor = "";
    document.body.style.userSelect = "";
  };
  document.addEventListener("mousemove", move);
  document.addEventListener("mouseup", up);
}

/** The handle left of a right-side panel: dragging left widens the panel (200…800). */
export function SplitHandle({ onWidth, onClose }: { onWidth: (width: number) => void; onClose?: () => void }) {
  const handle = useRef<HTMLDivElement>(null);
  const down = (event: MouseEvent) => {
    event.preventDefault();
    const startX = event.clientX;
    const next = handle.current?.nextElementSibling as HTMLElement | null;
    const startWidth = next ? next.getBoundingClientRect().width : 400;
    dragBody((x) => onWidth(clamp(startWidth + (startX - x), 200, 800)));
  };
  return (
    <div
      ref={handle}
      className="split-handle"
      title="Drag to resize, double-click to close"
      onMouseDown={down}
      onDoubleClick={() => (onClose ?? useEditorStore.getState().togglePreview)()}
    />
  );
}

export function SidebarSplitHandle() {
  const { drawerOpen, sidebarCollapsed } = useEditorStore(useShallow((s) => ({ drawerOpen: s.drawerOpen, sidebarCollapsed: s.sidebarCollapsed })));
  if (!drawerOpen || sidebarCollapsed) return null;
  const down = (event: MouseEvent) => {
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = useEditorStore.getState().sidebarWidth || 400;
    dragBody((x) => useEditorStore.getState().setSidebarWidth(clamp(startWidth + (x - startX), 257, 600)));
  };
  return <div className="split-handle" title="Drag to resize sidebar" onMouseDown={down} />;
}
