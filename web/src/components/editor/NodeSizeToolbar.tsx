// Floats over a selected ornament or image and changes its size and alignment.
import type { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { AlignCenter, AlignLeft, AlignRight } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { NODE_SIZE_SPECS, isPresetActive } from "./nodeSize";

interface Shown {
  pos: number;
  typeName: string;
  left: number;
  bottom: number;
}

/** Sets one attribute of the node at `pos`, keeping the others, and selects the node again. */
export function setNodeAttribute(editor: Editor, pos: number, name: string, value: unknown): boolean {
  const node = editor.state.doc.nodeAt(pos);
  if (!node) return false;
  const tr = editor.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, [name]: value });
  tr.setSelection(NodeSelection.create(tr.doc, pos));
  editor.view.dispatch(tr);
  return true;
}

export function NodeSizeToolbar({ editor }: { editor: Editor | null }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [, setVersion] = useState(0);
  const toolbar = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!editor) return;
    const update = () => {
      const { selection } = editor.state;
      if (selection instanceof NodeSelection && NODE_SIZE_SPECS[selection.node.type.name]) {
        setVersion((v) => v + 1);
        const element = editor.view.nodeDOM(selection.from) as HTMLElement | null;
        if (!element?.getBoundingClientRect) return;
        const rect = element.getBoundingClientRect();
        setShown({ pos: selection.from, typeName: selection.node.type.name, left: rect.left + rect.width / 2, bottom: window.innerHeight - rect.top + 8 });
        return;
      }
      // Dragging the slider can drop an inline node's selection; keep the toolbar meanwhile.
      if (toolbar.current?.contains(document.activeElement)) {
        setVersion((v) => v + 1);
        return;
      }
      setShown(null);
    };
    editor.on("selectionUpdate", update);
    editor.on("transaction", update);
    return () => {
      editor.off("selectionUpdate", update);
      editor.off("transaction", update);
    };
  }, [editor]);

  if (!editor || !shown) return null;
  const spec = NODE_SIZE_SPECS[shown.typeName]!;
  const node = editor.state.doc.nodeAt(shown.pos);
  const attrs = node && node.type.name === shown.typeName ? node.attrs : {};
  const raw = Number(attrs[spec.attribute]);
  const current = Number.isFinite(raw) && raw !== 0 ? raw : spec.fallback;
  const align = (attrs.align as string | undefined) ?? "center";
  const set = (name: string, value: unknown) => setNodeAttribute(editor, shown.pos, name, value);
  const keepFocus = (e: React.MouseEvent) => e.preventDefault();

  return (
    <div
      ref={toolbar}
      className="node-size-toolbar"
      role="toolbar"
      aria-label="Size"
      style={{ position: "fixed", left: shown.left, bottom: shown.bottom, transform: "translateX(-50%)" }}
    >
      {spec.presets.map((preset) => (
        <button
          key={preset.label}
          type="button"
          className={isPresetActive(spec, preset.value, current) ? "active" : undefined}
          aria-pressed={isPresetActive(spec, preset.value, current)}
          onMouseDown={keepFocus}
          onClick={() => set(spec.attribute, preset.value)}
        >
          {preset.label}
        </button>
      ))}
      <input
        type="range"
        aria-label="Size"
        min={spec.min}
        max={spec.max}
        step={spec.step}
        value={current}
        onChange={(e) => set(spec.attribute, Number(e.target.value))}
      />
      {spec.alignable &&
        (
          [
            ["left", "Align left", AlignLeft],
            ["center", "Align center", AlignCenter],
            ["right", "Align right", AlignRight],
          ] as const
        ).map(([value, title, Icon]) => (
          <button
            key={value}
            type="button"
            title={title}
            aria-label={title}
            className={align === value ? "active" : undefined}
            aria-pressed={align === value}
            onMouseDown={keepFocus}
            onClick={() => set("align", value)}
          >
            <Icon size={14} />
          </button>
        ))}
    </div>
  );
}
