// The ornament picker opened by its key (Ctrl+Alt+O): the chosen ornament goes in as a block at the caret.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef } from "react";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { OrnamentPicker } from "../ornaments/OrnamentPicker";

export const INSERT_PLACEHOLDER = "Select ornament to insert...";

export function OrnamentInsertOverlay({ editor, onClose }: { editor: Editor; onClose(): void }) {
  const box = useRef<HTMLDivElement>(null);
  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  const globalOrnaments = useOrnamentStore((s) => s.globalOrnaments);

  useEffect(() => {
    // The picker's list opens at once.
    box.current?.querySelector<HTMLElement>(".ornament-picker-trigger")?.click();
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (box.current?.contains(target)) return;
      // The picker's pop-up lives in a portal outside the box.
      if ((target as Element).closest?.(".ornament-picker-popup, [data-ornament-picker-popup]")) return;
      onClose();
    };
    // Escape gives up the insertion, as with any pop-up.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("mousedown", onMouseDown);
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("mousedown", onMouseDown);
      window.removeEventListener("keydown", onKeyDown, true);
    };
  }, [onClose]);

  const choose = async (id: string | null) => {
    if (!id) return;
    // An ornament of the application's library is copied into the project first.
    const store = useOrnamentStore.getState();
    let ornamentId = id;
    if (!store.customOrnaments.some((o) => o.id === id) && store.globalOrnaments.some((o) => o.id === id)) {
      // A failed copy places nothing: a node naming the global id would draw nowhere.
      const copied = await store.importFromGlobalLibrary(id);
      if (!copied) {
        onClose();
        return;
      }
      ornamentId = copied;
    }
    editor.chain().focus().insertOrnamentBlock({ ornamentId, ornamentSize: 1.0 }).run();
    onClose();
  };

  return (
    <div className="ornament-insert-overlay" ref={box} role="dialog" aria-label="Insert ornament">
      <OrnamentPicker
        value={null}
        onChange={(id) => void choose(id)}
        customOrnaments={customOrnaments}
        globalOrnaments={globalOrnaments}
        placeholder={INSERT_PLACEHOLDER}
      />
    </div>
  );
}
