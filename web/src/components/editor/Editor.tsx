// The manuscript editor of the Write view: the open scene or section in the rich-text editor,
// written back to the store through the content and caret buffers; the start screen when
// nothing is open.
import { type Editor as TiptapEditor, getSchema } from "@tiptap/core";
import type { Schema } from "@tiptap/pm/model";
import { Selection } from "@tiptap/pm/state";
import { EditorContent, useEditor } from "@tiptap/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useEditorContext } from "../../contexts/EditorContext";
import { EXTERNAL_EDIT, getLiveEditor, setLiveEditor } from "../../stores/liveEditor";
import { focusHighlightKey } from "../../extensions/FocusHighlight";
import { proofreadHighlightKey } from "../../extensions/ProofreadHighlight";
import { openUrl } from "../../platform/opener";
import { useCommentStore } from "../../stores/commentStore";
import { useEditorStore } from "../../stores/editorStore";
import { afterPaintTask } from "../../utils/nextTask";
import { noteTypedKey } from "../../utils/typingGap";
import { registerProjectHooks } from "../../stores/persistenceStore";
import { CommentPopover } from "../comments/CommentPopover";
import { EditorContextMenu } from "../contextMenu/EditorContextMenu";
import { SceneContinuationCard } from "../continuation/SceneContinuationCard";
import { FindPanel } from "../find/FindPanel";
import { type ScrollDirection, boundaryAttempt, createBoundaryCounter, neighbourScene, openSceneForScroll } from "./continuousScroll";
import { replaceDocument } from "./editorDocument";
import { bufferContent, bufferCursor, flushEditorBuffers, flushPendingContent, flushPendingCursor } from "./editorBuffers";
import { EDITOR_CORE_EXTENSIONS, createEditorExtensions } from "./editorExtensions";
import { documentEmpty, editorHtmlOf, readAhead, readContentEdit, readInSlices, readOpened } from "./documentSnapshot";
import { journalOpenedText } from "../../stores/pageRecovery";
import { caretForPress } from "./pressOutsideText";
import { getEditorWidthPx } from "./editorWidth";
import { NodeSizeToolbar } from "./NodeSizeToolbar";
import { OrnamentInsertOverlay } from "./OrnamentInsertOverlay";
import { SelectionToolbar } from "./SelectionToolbar";
import { StartScreen, type StartScreenProps } from "./StartScreen";
import "./editor.css";
import { pressed } from "../../utils/keymap";

export { flushEditorBuffers, flushPendingContent, flushPendingCursor } from "./editorBuffers";

// Closing a project writes the caret (and any buffered text) before it saves.
registerProjectHooks({ flushCursor: flushEditorBuffers });

export const TYPEWRITER_DELAY_MS = 50;
export const TYPEWRITER_LINE = 0.36;
const TYPEWRITER_TOLERANCE = 10;
const PROOFREAD_RING_MS = 1500;

// Built once: the same extension set serves every editor instance.
let extensions: ReturnType<typeof createEditorExtensions> | null = null;
const editorExtensions = () => (extensions ??= createEditorExtensions());

/** How the manuscript editor builds the HTML it writes of a text it opens, with its own schema. */
export function editorHtmlBuild(): (html: string) => string {
  let schema: Schema | null = null;
  return (html) => editorHtmlOf(html, (schema ??= getSchema(editorExtensions())));
}

/** A caret position kept inside the document: 1 … size − 1. */
export const clampCaret = (pos: number, size: number): number => Math.max(1, Math.min(pos, Math.max(1, size - 1)));

/** What the editor opens: the active scene's content, else the open section's, else nothing. */
function openContent(): { html: string; cursor: number | null } {
  const store = useEditorStore.getState();
  if (store.activeSceneId) {
    const scene = store.scenes.find((s) => s.id === store.activeSceneId);
    return { html: scene?.content ?? "", cursor: typeof scene?.lastCursorPos === "number" ? scene.lastCursorPos : null };
  }
  if (store.activeSectionId) return { html: store.getActiveSection()?.content ?? "", cursor: null };
  return { html: "", cursor: null };
}

function setCaret(editor: TiptapEditor, pos: number): number {
  const size = editor.state.doc.content.size;
  const at = clampCaret(pos, size);
  const tr = editor.state.tr.setSelection(Selection.near(editor.state.doc.resolve(Math.min(at, size))));
  editor.view.dispatch(tr.setMeta("addToHistory", false));
  return at;
}

function ManuscriptEditorBody() {
  const { setEditor } = useEditorContext();
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const editorWidth = useEditorStore((s) => s.editorWidth);
  const continuousScrollEnabled = useEditorStore((s) => s.continuousScrollEnabled);
  const typewriterScrolling = useEditorStore((s) => s.typewriterScrolling);
  const focusHighlight = useEditorStore((s) => s.focusHighlight);
  const proofreadOpen = useEditorStore((s) => s.proofreadOpen);
  const sceneMarkersEnabled = useEditorStore((s) => s.sceneMarkersEnabled);
  const firstOfChapter = useEditorStore((s) => {
    const scene = s.scenes.find((x) => x.id === s.activeSceneId);
    return !scene || !s.scenes.some((x) => x.chapterId === scene.chapterId && x.order < scene.order);
  });
  const scrollRef = useRef<HTMLDivElement>(null);
  const documentRef = useRef<HTMLDivElement>(null);
  // True until the open document is in the editor and its caret placed.
  const loading = useRef(true);
  // The instance whose first document is in; until then it is kept from the rest of the page.
  const openedFor = useRef<TiptapEditor | null>(null);
  const [opened, setOpened] = useState<TiptapEditor | null>(null);
  const [ready, setReady] = useState<TiptapEditor | null>(null);
  const authorEditedDuringLoad = useRef(false);
  const scrollDirection = useRef<ScrollDirection | null>(null);
  const typewriterTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [isEmpty, setIsEmpty] = useState(true);
  const [pickerOpen, setPickerOpen] = useState(false);

  const scheduleTypewriter = useCallback((editor: TiptapEditor) => {
    if (typewriterTimer.current !== null) clearTimeout(typewriterTimer.current);
    typewriterTimer.current = setTimeout(() => {
      typewriterTimer.current = null;
      const area = scrollRef.current;
      if (!useEditorStore.getState().typewriterScrolling || !area || editor.isDestroyed) return;
      try {
        const caretTop = editor.view.coordsAtPos(editor.state.selection.from).top;
        const target = area.getBoundingClientRect().top + TYPEWRITER_LINE * window.innerHeight;
        const diff = caretTop - target;
        if (Math.abs(diff) > TYPEWRITER_TOLERANCE) area.scrollTop += diff;
      } catch {
        // The document is being replaced.
      }
    }, TYPEWRITER_DELAY_MS);
  }, []);

  const made = useEditor({
    immediatelyRender: false,
    enableCoreExtensions: EDITOR_CORE_EXTENSIONS,
    extensions: editorExtensions(),
    content: "",
    editorProps: { attributes: { spellcheck: "false", class: "manuscript-editor-surface" } },
    onUpdate: ({ editor, transaction }) => {
      // Before its first document the instance holds nothing of the author's (that document replaces it).
      if (openedFor.current !== editor) return;
      setIsEmpty(documentEmpty(editor.state.doc));
      // While a scene loads, only the author's own edits (typing, paste, commands: steps that
      // scroll to the caret) count; steps the framework adds to the fresh document do not.
      if (loading.current) {
        if (!transaction.scrolledIntoView && !transaction.getMeta(EXTERNAL_EDIT)) return;
        authorEditedDuringLoad.current = true;
      }
      const { activeSceneId, activeSectionId } = useEditorStore.getState();
      const id = activeSceneId ?? activeSectionId;
      if (id) {
        bufferContent(
          id,
          activeSceneId ? "scene" : "section",
          () => (editor.isDestroyed ? null : readContentEdit(editor.state.doc, editor.schema)),
          () => (editor.isDestroyed ? Promise.resolve() : readInSlices(editor.state.doc, editor.schema)),
        );
      }
      noteTypedKey();
      scheduleTypewriter(editor);
    },
    onSelectionUpdate: ({ editor, transaction }) => {
      if (openedFor.current !== editor) return;
      if (loading.current) {
        if (!transaction.scrolledIntoView) return;
        authorEditedDuringLoad.current = true;
      }
      const { activeSceneId } = useEditorStore.getState();
      if (activeSceneId) bufferCursor(activeSceneId, editor.state.selection.from);
      scheduleTypewriter(editor);
    },
  });

  // A new instance is made in an effect; the body takes it a paint later, so that making it and
  // putting its view into the page are turns of their own.
  const [editor, setEditorInstance] = useState<TiptapEditor | null>(null);
  useEffect(() => {
    if (!made) return;
    return afterPaintTask(() => setEditorInstance(made.isDestroyed ? null : made));
  }, [made]);

  // Registered for the rest of the page once its first document is in (edits from outside reach
  // the store until then); the buffers reach the store before the instance goes. The toolbars and
  // menus come a paint later (`shown`).
  const registered = editor && opened === editor && !editor.isDestroyed ? editor : null;
  const shown = registered && ready === registered ? registered : null;
  useEffect(() => {
    if (!editor || editor !== registered) return;
    setEditor(editor);
    const flush = () => {
      flushPendingContent();
      flushPendingCursor();
    };
    editor.on("destroy", flush);
    return () => {
      flush();
      editor.off("destroy", flush);
      setEditor(null);
      if (typewriterTimer.current !== null) clearTimeout(typewriterTimer.current);
    };
  }, [editor, registered, setEditor]);
  // An instance that goes before its registration leaves no live editor behind.
  useEffect(
    () => () => {
      if (editor && getLiveEditor() === editor) setLiveEditor(null);
    },
    [editor],
  );

  // Opening content: whenever the scene, the section or the instance changes. A new instance gets
  // its first document on a turn of its own after a paint, and the rest of the page gets the
  // instance (toolbars, menus, the frame's readers) after the next paint, so that no one task
  // holds the window for the whole mount.
  useEffect(() => {
    if (!editor) return;
    if (openedFor.current === editor) return openDocument(editor);
    loading.current = true;
    let close: (() => void) | null = null;
    const cancel = afterPaintTask(() => {
      if (editor.isDestroyed) return;
      // What the author typed into the fresh instance before its document came (a slow machine
      // can leave that long enough) is kept when the document opened is empty: a new scene.
      const typed = editor.isEmpty ? null : editor.getJSON();
      close = openDocument(editor);
      openedFor.current = editor;
      if (typed && editor.isEmpty)
        editor
          .chain()
          .command(({ tr }) => {
            tr.setMeta(EXTERNAL_EDIT, true);
            return true;
          })
          .setContent(typed)
          .focus("end", { scrollIntoView: false })
          .run();
      // Edits from outside reach the document from now on, before the render that registers it.
      setLiveEditor(editor);
      setOpened(editor);
    });
    return () => {
      cancel();
      close?.();
    };
  }, [editor, activeSceneId, activeSectionId]);
  useEffect(() => {
    if (opened) return afterPaintTask(() => setReady(opened));
  }, [opened]);

  function openDocument(editor: TiptapEditor): () => void {
    flushPendingContent();
    flushPendingCursor();
    loading.current = true;
    const { html, cursor } = openContent();
    authorEditedDuringLoad.current = false;
    replaceDocument(editor, html);
    // Once read, the scene as opened can be the recovery journal's base.
    const { doc, schema } = editor.state;
    const { activeSceneId: sceneId, activeSectionId: sectionId } = useEditorStore.getState();
    const openedRead = () => readOpened(doc, schema, editor.state.doc);
    const stopReading = readAhead(doc, schema, undefined, () => {
      if (sceneId) journalOpenedText("scene", sceneId, html, openedRead);
      else if (sectionId) journalOpenedText("section", sectionId, html, openedRead);
    });
    setIsEmpty(documentEmpty(editor.state.doc));
    const direction = scrollDirection.current;
    scrollDirection.current = null;
    const frame = requestAnimationFrame(() => {
      // What the author typed before the frame came is kept; the caret stays where it is then.
      if (editor.isDestroyed || authorEditedDuringLoad.current) {
        loading.current = false;
        return;
      }
      const area = scrollRef.current;
      // A field the author went to before this frame came (the go-to box, a dialog's) keeps
      // the focus; the caret is placed all the same.
      const focus = () => {
        if (!typingElsewhere(editor)) editor.commands.focus(null, { scrollIntoView: false });
      };
      try {
        if (direction) {
          setCaret(editor, direction === "next" ? 1 : editor.state.doc.content.size - 1);
          focus();
          if (area) area.scrollTop = direction === "next" ? 0 : area.scrollHeight;
        } else if (cursor !== null) {
          const at = setCaret(editor, cursor);
          focus();
          if (area) {
            try {
              const caretTop = editor.view.coordsAtPos(at).top;
              const rect = area.getBoundingClientRect();
              area.scrollTop += caretTop - rect.top - rect.height / 2;
            } catch {
              // Position lookups can fail while the document settles.
            }
          }
        } else {
          setCaret(editor, 1);
          if (area) area.scrollTop = 0;
        }
      } catch {
        // The document was replaced again meanwhile.
      } finally {
        loading.current = false;
      }
    });
    return () => {
      cancelAnimationFrame(frame);
      stopReading();
      loading.current = false;
    };
  }

  // Continuous scrolling past the ends of a scene.
  useEffect(() => {
    const area = scrollRef.current;
    if (!area || !continuousScrollEnabled) return;
    const counter = createBoundaryCounter();
    const onWheel = (event: WheelEvent) => {
      const direction = counter.feed(boundaryAttempt({ deltaY: event.deltaY, scrollTop: area.scrollTop, clientHeight: area.clientHeight, scrollHeight: area.scrollHeight }));
      if (!direction) return;
      const target = neighbourScene(direction);
      if (!target) return;
      scrollDirection.current = direction;
      openSceneForScroll(target);
    };
    area.addEventListener("wheel", onWheel, { passive: true });
    return () => area.removeEventListener("wheel", onWheel);
  }, [continuousScrollEnabled]);

  // A press in the area around the text puts the caret in it.
  useEffect(() => {
    const area = scrollRef.current;
    if (!area || !editor) return;
    const onMouseDown = (event: MouseEvent) => {
      if (event.button !== 0 || editor.isDestroyed || !(event.target instanceof Element)) return;
      let selection: Selection | null = null;
      try {
        selection = caretForPress(editor.view, event.target, event.clientX, event.clientY);
      } catch {
        // The document is being replaced.
      }
      if (!selection) return;
      event.preventDefault();
      editor.view.focus();
      // A step of the author's (it scrolls to the caret), also while a scene is still loading.
      editor.view.dispatch(editor.state.tr.setSelection(selection).scrollIntoView());
    };
    area.addEventListener("mousedown", onMouseDown);
    return () => area.removeEventListener("mousedown", onMouseDown);
  }, [editor]);

  // Decoration refreshes.
  const focusModeSeen = useRef(focusHighlight);
  useEffect(() => {
    if (!editor || focusModeSeen.current === focusHighlight) return;
    focusModeSeen.current = focusHighlight;
    editor.commands.focus(null, { scrollIntoView: false });
    editor.view.dispatch(editor.state.tr.setMeta(focusHighlightKey, true));
  }, [editor, focusHighlight]);
  useEffect(() => {
    if (editor && !editor.isDestroyed) editor.view.dispatch(editor.state.tr.setMeta(proofreadHighlightKey, true));
  }, [editor, proofreadOpen]);

  // Clicks on comment anchors and proofreading markers.
  useEffect(() => {
    if (!editor) return;
    const dom = editor.view.dom;
    const onClick = (event: MouseEvent) => {
      const target = event.target as Element | null;
      const link = target?.closest?.("a[href]");
      if (link && /^(https?:|mailto:)/i.test(link.getAttribute("href") ?? "")) {
        event.preventDefault();
        openUrl(link.getAttribute("href")!).catch((error: unknown) => console.warn("Failed to open link:", error));
      }
      const comment = target?.closest?.("[data-comment-id]");
      if (comment) useCommentStore.getState().setActiveComment(comment.getAttribute("data-comment-id"));
      const marker = target?.closest?.("[data-proofread-id]");
      if (marker) {
        const id = marker.getAttribute("data-proofread-id") ?? "";
        const card = [...document.querySelectorAll("[data-proofread-card]")].find((el) => el.getAttribute("data-proofread-card") === id);
        if (card) {
          card.scrollIntoView({ behavior: "smooth", block: "center" });
          card.classList.add("proofread-card-ring");
          setTimeout(() => card.classList.remove("proofread-card-ring"), PROOFREAD_RING_MS);
        }
      }
    };
    dom.addEventListener("click", onClick);
    return () => dom.removeEventListener("click", onClick);
  }, [editor]);

  // The ornament picker's key, anywhere in the window while a chapter or section is open.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!pressed(event, "ornamentPicker")) return;
      const { activeChapterId, activeSectionId } = useEditorStore.getState();
      if (!activeChapterId && !activeSectionId) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      setPickerOpen(true);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, []);
  const closePicker = useCallback(() => setPickerOpen(false), []);

  const sceneOpen = !!activeSceneId && !activeSectionId;
  const showMarkers = sceneMarkersEnabled && sceneOpen && !isEmpty;
  const columnStyle: React.CSSProperties = {
    maxWidth: getEditorWidthPx(editorWidth),
    ...(typewriterScrolling ? { paddingTop: "36vh", paddingBottom: "50vh" } : {}),
  };

  return (
    <div className="manuscript-editor" data-chapter-id={activeChapterId ?? undefined}>
      <FindPanel />
      <div className="editor-scroll" data-editor-scroll="" ref={scrollRef}>
        <div className={`editor-content-column${activeSectionId ? " section-editor" : ""}`} style={columnStyle}>
          {sceneOpen && <SceneContinuationCard sceneId={activeSceneId} />}
          {showMarkers && !firstOfChapter && <div className="scene-marker scene-marker-start">Start of scene</div>}
          <div ref={documentRef} className="editor-document">
            <EditorContent editor={editor} />
          </div>
          {showMarkers && <div className="scene-marker scene-marker-end">End of scene</div>}
        </div>
      </div>
      {shown && (
        <>
          <SelectionToolbar editor={shown} />
          <NodeSizeToolbar editor={shown} />
          <EditorContextMenu editor={shown} containerRef={documentRef} />
          {sceneOpen && <CommentPopover />}
          {pickerOpen && <OrnamentInsertOverlay editor={shown} onClose={closePicker} />}
        </>
      )}
    </div>
  );
}

/**
 * The editor's instance is made in an effect, and the effects of the render that mounts the
 * workspace run in that render's own task (a store update renders at once): the body mounts on a
 * turn of its own after the workspace has painted.
 */
function ManuscriptEditor() {
  const [mounted, setMounted] = useState(false);
  useEffect(() => afterPaintTask(() => setMounted(true)), []);
  return mounted ? <ManuscriptEditorBody /> : <div className="manuscript-editor" />;
}

export type EditorProps = StartScreenProps;

// Whether the focus is in a field outside the editor that takes typing, or in an open dialog.
function typingElsewhere(editor: TiptapEditor): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || editor.view.dom.contains(active)) return false;
  return active.matches("input, textarea, select, [contenteditable='true']") || !!active.closest("dialog[open]");
}

export function Editor({ onNewProject, onImport, onLoadSample }: EditorProps) {
  const open = useEditorStore((s) => !!(s.activeChapterId || s.activeSectionId));
  if (!open) return <StartScreen onNewProject={onNewProject} onImport={onImport} onLoadSample={onLoadSample} />;
  return <ManuscriptEditor />;
}
