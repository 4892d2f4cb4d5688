import type { Editor } from "@tiptap/core";
import type { MarkType } from "@tiptap/pm/model";
import { Check, RotateCcw, Trash2, X } from "lucide-react";
import { type CSSProperties, type KeyboardEvent, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useEditorContext } from "../../contexts/EditorContext";
import { useCommentStore } from "../../stores/commentStore";
import { useEditorStore } from "../../stores/editorStore";
import "./CommentPopover.css";
import { isMacPlatform, shortcutLabel } from "../../utils/shortcuts";

const WIDTH = 280;
const GAP = 8;
const ESTIMATED_HEIGHT = 170;

const IS_MAC = isMacPlatform();

/** The anchor element of a comment in the editor's document, or null. */
function anchorOf(editor: Editor | null, commentId: string): HTMLElement | null {
  if (!editor || editor.isDestroyed) return null;
  const root = editor.view.dom as HTMLElement;
  return root.querySelector<HTMLElement>(`[data-comment-id="${CSS.escape(commentId)}"]`);
}

/**
 * Removes the comment marks of `commentId`: one range from the first marked position to the end of
 * the last marked text node, so any other comment inside that range loses its mark too.
 */
export function removeCommentMarks(editor: Editor, commentId: string): void {
  let from = -1;
  let to = -1;
  let markType: MarkType | null = null;
  editor.state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    const mark = node.marks.find((m) => m.attrs.commentId === commentId);
    if (!mark) return;
    markType = mark.type;
    if (from < 0) from = pos;
    to = pos + node.nodeSize;
  });
  if (from < 0 || !markType) return;
  editor.view.dispatch(editor.state.tr.removeMark(from, to, markType));
}

export function CommentPopover() {
  const { editor } = useEditorContext();
  const activeCommentId = useCommentStore((s) => s.activeCommentId);
  const sceneId = useEditorStore((s) => s.activeSceneId);
  const comment = useCommentStore((s) =>
    sceneId && s.activeCommentId ? (s.sceneComments[sceneId]?.[s.activeCommentId] ?? null) : null,
  );
  const [text, setText] = useState("");
  const [hadText, setHadText] = useState(false);
  const [style, setStyle] = useState<CSSProperties | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const areaRef = useRef<HTMLTextAreaElement>(null);

  // A newly opened comment takes its stored text once.
  const openedId = comment?.id ?? null;
  useEffect(() => {
    if (!openedId) return;
    const stored = useCommentStore.getState().getCommentById(sceneId ?? "", openedId)?.text ?? "";
    setText(stored);
    setHadText(stored !== "");
  }, [openedId, sceneId]);

  const place = useCallback(() => {
    if (!activeCommentId) return setStyle(null);
    const anchor = anchorOf(editor, activeCommentId);
    if (!anchor) return setStyle(null);
    const rect = anchor.getBoundingClientRect();
    const left = rect.left + rect.width / 2 - WIDTH / 2;
    // Above the anchor when it fits in the window, else below it.
    const height = rootRef.current?.offsetHeight || ESTIMATED_HEIGHT;
    if (rect.top - GAP - height >= 0) setStyle({ left, top: rect.top - GAP });
    else setStyle({ left, top: rect.bottom + GAP, transform: "none" });
  }, [editor, activeCommentId]);

  useLayoutEffect(() => {
    place();
    if (!activeCommentId) return;
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    editor?.on("update", place);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
      editor?.off("update", place);
    };
  }, [place, activeCommentId, editor]);

  const visible = Boolean(comment && style && sceneId);

  // The caret after the note, so that typing adds to it.
  useEffect(() => {
    const area = areaRef.current;
    if (!visible || !area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, [visible, openedId]);

  // Escape, Close and a press outside store nothing; a new comment stays, empty, on its text.
  const close = useCallback(() => useCommentStore.getState().clearActiveComment(), []);

  const save = useCallback(() => {
    if (!sceneId || !openedId) return;
    useCommentStore.getState().updateComment(sceneId, openedId, { text });
    close();
  }, [sceneId, openedId, text, close]);

  const remove = useCallback(() => {
    if (!sceneId || !openedId) return;
    if (editor && !editor.isDestroyed) removeCommentMarks(editor, openedId);
    useCommentStore.getState().deleteComment(sceneId, openedId);
    close();
  }, [editor, sceneId, openedId, close]);

  useEffect(() => {
    if (!visible) return;
    const onDown = (event: MouseEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) close();
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [visible, close]);

  if (!visible || !comment || !sceneId) return null;

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === "Enter" && (IS_MAC ? event.metaKey : event.ctrlKey)) {
      event.preventDefault();
      save();
    }
  };

  const toggleResolved = () => {
    const store = useCommentStore.getState();
    if (comment.resolved) store.unresolveComment(sceneId, comment.id);
    else store.resolveComment(sceneId, comment.id);
  };

  return (
    <div
      ref={rootRef}
      className="comment-popover"
      style={style ?? undefined}
      role="dialog"
      aria-label="Comment"
      data-testid="comment-popover"
      onKeyDown={onKeyDown}
    >
      <div className="comment-popover-header">
        <span className="comment-popover-title">{hadText ? "Comment" : "New Comment"}</span>
        {hadText && (
          <>
            <button
              type="button"
              className="ui-btn ui-btn-icon ui-btn-xs"
              title={comment.resolved ? "Unresolve" : "Resolve"}
              aria-label={comment.resolved ? "Unresolve" : "Resolve"}
              aria-pressed={comment.resolved}
              onClick={toggleResolved}
            >
              {comment.resolved ? <RotateCcw size={14} /> : <Check size={14} />}
            </button>
            <button
              type="button"
              className="ui-btn ui-btn-icon ui-btn-xs ui-intent-danger"
              title="Delete comment"
              aria-label="Delete comment"
              onClick={remove}
            >
              <Trash2 size={14} />
            </button>
          </>
        )}
        <button type="button" className="ui-btn ui-btn-icon ui-btn-xs" title="Close" aria-label="Close" onClick={close}>
          <X size={14} />
        </button>
      </div>
      <textarea
        ref={areaRef}
        className="comment-popover-text"
        placeholder="Add a note..."
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="comment-popover-footer">
        <span className="comment-popover-hint">{shortcutLabel("Mod+↵", IS_MAC)} to save</span>
        <button type="button" className="ui-btn ui-btn-primary ui-btn-sm" onClick={save}>
          Save
        </button>
      </div>
    </div>
  );
}
