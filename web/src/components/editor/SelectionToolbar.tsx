// The formatting toolbar floating over a text selection.
import type { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { FONT_CATALOG, FONT_CATEGORIES } from "@proselane/shared/models/styleFontCatalog.js";
import { AlignCenter, AlignLeft, AlignRight, Bold, Italic, List, ListOrdered, MessageSquarePlus, RotateCcw, Strikethrough, Underline } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { useCommentStore } from "../../stores/commentStore";
import { useEditorStore } from "../../stores/editorStore";
import { shortcutLabel } from "../../utils/shortcuts";
import { keyLabel } from "../../utils/keymap";

const TOOLBAR_OFFSET = 55;

/** Where the toolbar sits for a selection, or null when it hides. */
export function selectionToolbarPosition(editor: Editor): { left: number; top: number } | null {
  const { selection } = editor.state;
  if (selection.empty || selection instanceof NodeSelection) return null;
  try {
    const start = editor.view.coordsAtPos(selection.from);
    const end = editor.view.coordsAtPos(selection.to);
    return { left: (start.left + end.left) / 2, top: start.top - TOOLBAR_OFFSET };
  } catch {
    return null;
  }
}

/** Creates an empty comment for the open scene and anchors it on the selection. */
export function addCommentOnSelection(editor: Editor, sceneId: string): string | null {
  if (editor.state.selection.empty) return null;
  const id = useCommentStore.getState().addComment(sceneId);
  editor.chain().focus().setComment(id).run();
  return id;
}

function ToolButton({ title, active, onClick, children }: { title: string; active?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={active ?? false}
      className={active ? "active" : undefined}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function SelectionToolbar({ editor }: { editor: Editor }) {
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const [, setVersion] = useState(0);
  const sceneOpen = useEditorStore((s) => !!s.activeSceneId && !s.activeSectionId);
  // The comment popover opens where the toolbar stands; the toolbar gives way while it is open.
  const commentOpen = useCommentStore((s) => s.activeCommentId !== null);

  useEffect(() => {
    const update = () => {
      const next = selectionToolbarPosition(editor);
      setPosition((previous) => (next === null && previous === null ? previous : next));
      if (next) setVersion((v) => v + 1);
    };
    // A press elsewhere (the preview, a panel) takes the selection away from the author's eyes
    // though the editor keeps it; only the text and the toolbar itself keep the toolbar.
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      const inside = !!target && (editor.view.dom.contains(target) || !!bar.current?.contains(target));
      if (!inside || editor.state.selection.empty) setPosition(null);
    };
    editor.on("selectionUpdate", update);
    editor.on("transaction", update);
    window.addEventListener("mousedown", onMouseDown);
    return () => {
      editor.off("selectionUpdate", update);
      editor.off("transaction", update);
      window.removeEventListener("mousedown", onMouseDown);
    };
  }, [editor]);

  if (!position || commentOpen) return null;
  const chain = () => editor.chain().focus();
  const font = (editor.getAttributes("fontFamily").fontFamily as string | null | undefined) ?? "";
  const align = (value: string) => editor.isActive({ textAlign: value });

  return (
    <div ref={bar} className="selection-toolbar" role="toolbar" aria-label="Formatting" style={{ position: "fixed", left: position.left, top: position.top, transform: "translateX(-50%)" }}>
      <ToolButton title={`Bold (${shortcutLabel("Mod+B")})`} active={editor.isActive("bold")} onClick={() => chain().toggleBold().run()}>
        <Bold size={14} />
      </ToolButton>
      <ToolButton title={`Italic (${shortcutLabel("Mod+I")})`} active={editor.isActive("italic")} onClick={() => chain().toggleItalic().run()}>
        <Italic size={14} />
      </ToolButton>
      <ToolButton title={`Underline (${shortcutLabel("Mod+U")})`} active={editor.isActive("underline")} onClick={() => chain().toggleUnderline().run()}>
        <Underline size={14} />
      </ToolButton>
      <ToolButton title={`Strikethrough (${keyLabel("strike")})`} active={editor.isActive("strike")} onClick={() => chain().toggleStrike().run()}>
        <Strikethrough size={14} />
      </ToolButton>
      <select
        title="Font Family"
        aria-label="Font Family"
        value={font}
        onChange={(e) => (e.target.value ? chain().setFontFamily(e.target.value).run() : chain().unsetFontFamily().run())}
      >
        <option value="">Font</option>
        {FONT_CATEGORIES.map((category) => (
          <optgroup key={category.id} label={category.label}>
            {FONT_CATALOG.filter((f) => f.category === category.id).map((f) => (
              <option key={f.id} value={f.id}>
                {f.label}
              </option>
            ))}
          </optgroup>
        ))}
        {font && !FONT_CATALOG.some((f) => f.id === font) && <option value={font}>{font}</option>}
      </select>
      {font && (
        <ToolButton title="Reset to default font" onClick={() => chain().unsetFontFamily().run()}>
          <RotateCcw size={14} />
        </ToolButton>
      )}
      <ToolButton title="Bullet List" active={editor.isActive("bulletList")} onClick={() => chain().toggleBulletList().run()}>
        <List size={14} />
      </ToolButton>
      <ToolButton title="Numbered List" active={editor.isActive("orderedList")} onClick={() => chain().toggleOrderedList().run()}>
        <ListOrdered size={14} />
      </ToolButton>
      <ToolButton title="Align Left" active={align("left")} onClick={() => chain().setTextAlign("left").run()}>
        <AlignLeft size={14} />
      </ToolButton>
      <ToolButton title="Align Center" active={align("center")} onClick={() => chain().setTextAlign("center").run()}>
        <AlignCenter size={14} />
      </ToolButton>
      <ToolButton title="Align Right" active={align("right")} onClick={() => chain().setTextAlign("right").run()}>
        <AlignRight size={14} />
      </ToolButton>
      {sceneOpen && (
        <ToolButton
          title="Add Comment"
          onClick={() => {
            const sceneId = useEditorStore.getState().activeSceneId;
            if (sceneId && addCommentOnSelection(editor, sceneId)) setPosition(null);
          }}
        >
          <MessageSquarePlus size={14} />
        </ToolButton>
      )}
    </div>
  );
}
