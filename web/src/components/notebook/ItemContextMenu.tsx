// The item list's right-click menu: "Move to" a folder, or "Delete".
import { Check, ChevronRight } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { topLevelFolders } from "../../services/notebook/records";
import { useNotebookStore } from "../../stores/notebookStore";
import { Menu, MenuDivider, MenuItem } from "../ui/Menu";

export const SUBMENU_DELAY_MS = 200;

/** The menu's place: at the pointer, at least 200 px from the right and 120 px from the bottom. */
export const menuPosition = (x: number, y: number, vp: { width: number; height: number }) => ({
  x: Math.min(x, vp.width - 200),
  y: Math.min(y, vp.height - 120),
});

export function ItemContextMenu({ itemId, x, y, onClose, onDelete }: { itemId: string; x: number; y: number; onClose(): void; onDelete(id: string): void }) {
  const folders = useNotebookStore((s) => s.folders);
  const item = useNotebookStore((s) => s.items.find((i) => i.id === itemId));
  const [submenu, setSubmenu] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const pos = menuPosition(x, y, { width: window.innerWidth, height: window.innerHeight });
  const left = pos.x + 380 > window.innerWidth;

  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("mousedown", onDown);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", onDown);
      window.removeEventListener("keydown", onKey);
      if (timer.current) clearTimeout(timer.current);
    };
  }, [onClose]);

  const later = (open: boolean) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setSubmenu(open), SUBMENU_DELAY_MS);
  };
  if (!item) return null;
  const places: { id: string | null; name: string }[] = [{ id: null, name: "All Notes" }, ...topLevelFolders(folders)];
  return createPortal(
    <div ref={box} className="notebook-context-menu" style={{ left: pos.x, top: pos.y }}>
      <Menu role="menu">
        <div className="notebook-submenu-anchor" onMouseEnter={() => later(true)} onMouseLeave={() => later(false)}>
          <MenuItem>
            Move to <ChevronRight size={12} />
          </MenuItem>
          {submenu && (
            <Menu role="menu" className={left ? "notebook-submenu notebook-submenu-left" : "notebook-submenu"}>
              {places.map((p) => (
                <MenuItem
                  key={p.id ?? "all"}
                  icon={p.id === item.folderId ? <Check size={12} /> : undefined}
                  onClick={() => {
                    if (p.id !== item.folderId) useNotebookStore.getState().moveItem(item.id, p.id);
                    onClose();
                  }}
                >
                  {p.name}
                </MenuItem>
              ))}
            </Menu>
          )}
        </div>
        <MenuDivider />
        <MenuItem
          intent="danger"
          onClick={() => {
            onClose();
            onDelete(item.id);
          }}
        >
          Delete
        </MenuItem>
      </Menu>
    </div>,
    document.body,
  );
}
