// The rich-text editor of the reference pane, shared by scenes and notebook items: loads the
// target's stored HTML when the target changes and buffers edits while editable.
import type { AnyExtension } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import { useEffect, useRef } from "react";
import { countDocumentWords } from "../../extensions/wordCount";
import { flushPendingContent } from "../editor/editorBuffers";
import { bufferReferenceEdit, flushReferenceEdits } from "./referenceBuffer";

export interface ReferenceDocumentProps {
  kind: "scene" | "notebook";
  id: string;
  /** Reads the target's stored HTML; called when the target changes, not on every store change. */
  readHtml(): string;
  editable: boolean;
  extensions: AnyExtension[];
}

export function ReferenceDocument({ kind, id, readHtml, editable, extensions }: ReferenceDocumentProps) {
  const target = useRef({ kind, id });
  const loading = useRef(false);
  const scrollRef = useRef<HTMLDivElement>(null);
  const reader = useRef(readHtml);
  reader.current = readHtml;

  const editor = useEditor(
    {
      extensions,
      content: "",
      editable,
      editorProps: { attributes: { class: "reference-document", spellcheck: "false" } },
      onUpdate: ({ editor: ed }) => {
        if (loading.current) return;
        const { kind: k, id: targetId } = target.current;
        bufferReferenceEdit(k, targetId, () => {
          try {
            return { html: ed.getHTML(), wordCount: countDocumentWords(ed.state.doc) };
          } catch {
            return null;
          }
        });
      },
    },
    [],
  );

  useEffect(() => {
    // useEditor may hand over an editor it has destroyed (its effects came late on a busy page);
    // the live one it makes next loads the document.
    if (!editor || editor.isDestroyed) return;
    // The previous target's last edit is written before its document is replaced, and the main
    // editor's pending text reaches the store before this one reads it (a scene just left in
    // the main editor would otherwise load here without its last edits).
    flushReferenceEdits();
    flushPendingContent();
    target.current = { kind, id };
    loading.current = true;
    try {
      editor.commands.setContent(reader.current() || "", { emitUpdate: false });
    } finally {
      loading.current = false;
    }
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [editor, kind, id]);

  useEffect(() => {
    if (editor && editor.isEditable !== editable) editor.setEditable(editable, false);
  }, [editor, editable]);

  useEffect(() => () => flushReferenceEdits(), []);

  return (
    <div className="reference-scroll" ref={scrollRef} data-editable={editable || undefined}>
      <EditorContent editor={editor} />
    </div>
  );
}
