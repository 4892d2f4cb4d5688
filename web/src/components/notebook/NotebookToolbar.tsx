// The formatting toolbar of the notebook's item editor; it follows the selection on every change.
import type { Editor } from "@tiptap/core";
import {
  AlignCenter, AlignLeft, AlignRight, Bold, Code2, Heading1, Heading2, Heading3, ImagePlus, Italic,
  List, ListChecks, ListOrdered, Paperclip, Quote, Sparkle, Strikethrough, Underline,
} from "lucide-react";
import { type ReactNode, useEffect, useReducer } from "react";
import { shortcutLabel } from "../../utils/shortcuts";
import { Button } from "../ui/Button";
import { FONT_SIZES } from "./fontSizeMark";

interface Tool {
  title: string;
  icon: ReactNode;
  active?: (e: Editor) => boolean;
  run: (e: Editor) => void;
}

const GROUPS: Tool[][] = [
  [
    { title: `Bold (${shortcutLabel("Mod+B")})`, icon: <Bold size={15} />, active: (e) => e.isActive("bold"), run: (e) => e.chain().focus().toggleBold().run() },
    { title: `Italic (${shortcutLabel("Mod+I")})`, icon: <Italic size={15} />, active: (e) => e.isActive("italic"), run: (e) => e.chain().focus().toggleItalic().run() },
    { title: `Underline (${shortcutLabel("Mod+U")})`, icon: <Underline size={15} />, active: (e) => e.isActive("underline"), run: (e) => e.chain().focus().toggleUnderline().run() },
    { title: "Strikethrough", icon: <Strikethrough size={15} />, active: (e) => e.isActive("strike"), run: (e) => e.chain().focus().toggleStrike().run() },
  ],
  ([1, 2, 3] as const).map((level) => ({
    title: `Heading ${level}`,
    icon: [<Heading1 size={15} />, <Heading2 size={15} />, <Heading3 size={15} />][level - 1],
    active: (e: Editor) => e.isActive("heading", { level }),
    run: (e: Editor) => e.chain().focus().toggleHeading({ level }).run(),
  })),
  [
    { title: "Bullet List", icon: <List size={15} />, active: (e) => e.isActive("bulletList"), run: (e) => e.chain().focus().toggleBulletList().run() },
    { title: "Ordered List", icon: <ListOrdered size={15} />, active: (e) => e.isActive("orderedList"), run: (e) => e.chain().focus().toggleOrderedList().run() },
    { title: "Task List", icon: <ListChecks size={15} />, active: (e) => e.isActive("taskList"), run: (e) => e.chain().focus().toggleTaskList().run() },
  ],
  [
    { title: "Blockquote", icon: <Quote size={15} />, active: (e) => e.isActive("blockquote"), run: (e) => e.chain().focus().toggleBlockquote().run() },
    { title: "Code Block", icon: <Code2 size={15} />, active: (e) => e.isActive("codeBlock"), run: (e) => e.chain().focus().toggleCodeBlock().run() },
  ],
  (["left", "center", "right"] as const).map((align) => ({
    title: `Align ${align[0]!.toUpperCase()}${align.slice(1)}`,
    icon: { left: <AlignLeft size={15} />, center: <AlignCenter size={15} />, right: <AlignRight size={15} /> }[align],
    active: (e: Editor) => e.isActive({ textAlign: align }),
    run: (e: Editor) => e.chain().focus().setTextAlign(align).run(),
  })),
];

/** The size at the selection, "—" for none. */
export const fontSizeLabel = (editor: Editor): string => {
  const size = editor.getAttributes("textStyle").fontSize as string | undefined;
  return FONT_SIZES.find((s) => s.value === (size ?? null))?.label ?? "—";
};

export function NotebookToolbar({ editor, onOrnament, onImage, onAttach }: {
  editor: Editor;
  onOrnament(): void;
  onImage(): void;
  onAttach(): void;
}) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    editor.on("transaction", refresh);
    return () => void editor.off("transaction", refresh);
  }, [editor]);

  const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();
  const size = fontSizeLabel(editor);
  return (
    <div className="notebook-toolbar" role="toolbar" aria-label="Formatting">
      {GROUPS.map((group, i) => (
        <div key={i} className="notebook-toolbar-group">
          {group.map((tool) => (
            <Button
              key={tool.title}
              variant="toggle"
              size="xs"
              title={tool.title}
              aria-label={tool.title}
              active={tool.active?.(editor) ?? false}
              onMouseDown={keepFocus}
              onClick={() => tool.run(editor)}
            >
              {tool.icon}
            </Button>
          ))}
        </div>
      ))}
      <div className="notebook-toolbar-group">
        <select
          className="notebook-font-size"
          title="Font Size"
          aria-label="Font Size"
          value={size}
          onChange={(event) => {
            const choice = FONT_SIZES.find((s) => s.label === event.target.value);
            if (!choice?.value) editor.chain().focus().unsetFontSize().run();
            else editor.chain().focus().setFontSize(choice.value).run();
          }}
        >
          {FONT_SIZES.map((s) => (
            <option key={s.label} value={s.label}>{s.label}</option>
          ))}
        </select>
      </div>
      <div className="notebook-toolbar-group">
        {[
          { title: "Insert Ornament", icon: <Sparkle size={15} />, run: onOrnament },
          { title: "Insert Image", icon: <ImagePlus size={15} />, run: onImage },
          { title: "Attach Research File", icon: <Paperclip size={15} />, run: onAttach },
        ].map((tool) => (
          <Button key={tool.title} variant="toggle" size="xs" title={tool.title} aria-label={tool.title} onMouseDown={keepFocus} onClick={tool.run}>
            {tool.icon}
          </Button>
        ))}
      </div>
    </div>
  );
}
