// What the editor's context menu shows and where, and the actions that do more than run one
// editor command: the clipboard, plain-text paste and the scene break.
import { type Editor, getHTMLFromFragment } from "@tiptap/core";
import { undoDepth } from "@tiptap/pm/history";
import { Fragment, type Node as PMNode, Slice } from "@tiptap/pm/model";
import { countWordsInHtml } from "../../services/project/htmlText";
import { flushPendingContent } from "../editor/editorBuffers";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { isMacPlatform, shortcutLabel as platformLabel } from "../../utils/shortcuts";
import { keyLabel } from "../../utils/keymap";

export const MENU_WIDTH = 210;
export const FLYOUT_WIDTH = 200;
export const EDGE_MARGIN = 8;
export const FLYOUT_CLOSE_DELAY_MS = 200;
export const MAX_SUGGESTIONS = 5;

export type FlyoutId = "format" | "insert";
export type NestedFlyoutId = "heading" | "align";

export interface MenuEntry {
  kind: "item" | "flyout" | "info" | "divider";
  id: string;
  label: string;
  shortcut?: string;
  disabled?: boolean;
  title?: string;
}

export interface MenuContext {
  hasSelection: boolean;
  wordCount: number;
  sceneOpen: boolean;
  /** Present when the click lies on a word the spell checker marked. */
  misspelling: { word: string; suggestions: string[] } | null;
  isMac: boolean;
}

export { isMacPlatform };

/** "⌘X" on macOS, "Ctrl+X" elsewhere; ⇧ marks Shift ("Ctrl+Shift+X"). */
export const shortcutLabel = (keys: string, isMac: boolean): string => platformLabel(`Mod+${keys.replace("⇧", "Shift+")}`, isMac);

export const selectedWordsLabel = (n: number): string => `${n} ${n === 1 ? "word" : "words"} selected`;

/** The selection's text with one blank between blocks, counted by white-space pieces. */
export function countSelectionWords(editor: Editor): number {
  const { from, to, empty } = editor.state.selection;
  if (empty) return 0;
  return editor.state.doc.textBetween(from, to, " ", " ").split(/\s+/).filter(Boolean).length;
}

/** The selection's text, blocks separated by a line break. */
export function selectionText(editor: Editor): string {
  const { from, to } = editor.state.selection;
  return editor.state.doc.textBetween(from, to, "\n", " ");
}

/** The top-level entries, in order, with dividers between groups. */
export function buildMenuEntries(ctx: MenuContext): MenuEntry[] {
  const groups: MenuEntry[][] = [];
  if (ctx.misspelling) {
    const suggestions = ctx.misspelling.suggestions.slice(0, MAX_SUGGESTIONS);
    groups.push([
      ...(suggestions.length
        ? suggestions.map((s, i): MenuEntry => ({ kind: "item", id: `suggestion:${i}`, label: s }))
        : [{ kind: "info", id: "no-suggestions", label: "No suggestions" } as MenuEntry]),
      { kind: "item", id: "add-to-dictionary", label: "Add to Dictionary" },
      { kind: "item", id: "ignore-all", label: "Ignore All" },
    ]);
  }
  const key = (k: string) => shortcutLabel(k, ctx.isMac);
  groups.push([
    { kind: "item", id: "cut", label: "Cut", shortcut: key("X"), disabled: !ctx.hasSelection },
    { kind: "item", id: "copy", label: "Copy", shortcut: key("C"), disabled: !ctx.hasSelection },
    { kind: "item", id: "paste", label: "Paste", shortcut: key("V") },
    { kind: "item", id: "select-all", label: "Select All", shortcut: key("A") },
  ]);
  if (ctx.hasSelection) groups.push([{ kind: "flyout", id: "format", label: "Format" }]);
  if (ctx.sceneOpen) groups.push([{ kind: "item", id: "scene-break", label: "Insert Scene Break" }]);
  groups.push([{ kind: "flyout", id: "insert", label: "Insert" }]);
  if (ctx.hasSelection) {
    groups.push([
      { kind: "item", id: "add-to-notebook", label: "Add to Notebook" },
      { kind: "item", id: "find-all", label: "Find All Occurrences" },
    ]);
    groups.push([{ kind: "info", id: "word-count", label: selectedWordsLabel(ctx.wordCount) }]);
  }
  const out: MenuEntry[] = [];
  groups.forEach((group, i) => {
    if (i > 0) out.push({ kind: "divider", id: `divider:${i}`, label: "" });
    out.push(...group);
  });
  return out;
}

export function formatEntries(isMac: boolean): MenuEntry[] {
  const key = (k: string) => shortcutLabel(k, isMac);
  return [
    { kind: "item", id: "bold", label: "Bold", shortcut: key("B") },
    { kind: "item", id: "italic", label: "Italic", shortcut: key("I") },
    { kind: "item", id: "underline", label: "Underline", shortcut: key("U") },
    { kind: "item", id: "strike", label: "Strikethrough", shortcut: keyLabel("strike", isMac) },
    { kind: "item", id: "clear-formatting", label: "Clear Formatting" },
    { kind: "divider", id: "d1", label: "" },
    { kind: "flyout", id: "heading", label: "Heading" },
    { kind: "item", id: "blockquote", label: "Blockquote" },
    { kind: "item", id: "bullet-list", label: "Bullet List" },
    { kind: "item", id: "ordered-list", label: "Ordered List" },
    { kind: "divider", id: "d2", label: "" },
    { kind: "flyout", id: "align", label: "Align" },
  ];
}

export const headingEntries = (): MenuEntry[] =>
  [1, 2, 3].map((n) => ({ kind: "item", id: `heading-${n}`, label: `Heading ${n}` }));

export function alignEntries(): MenuEntry[] {
  return [
    { kind: "item", id: "align-left", label: "Align Left" },
    { kind: "item", id: "align-center", label: "Align Center" },
    { kind: "item", id: "align-right", label: "Align Right" },
  ];
}

export function insertEntries(isMac: boolean): MenuEntry[] {
  return [
    { kind: "item", id: "ornament-block", label: "Ornament (Block)", shortcut: keyLabel("ornamentPicker", isMac) },
    { kind: "item", id: "ornament-inline", label: "Ornament (Inline)" },
    { kind: "divider", id: "d1", label: "" },
    { kind: "item", id: "image", label: "Image" },
  ];
}

// ---- placement ----

export interface Viewport { width: number; height: number }

/** The menu's first position: at the pointer, its 210 px kept 8 px inside the window. */
export function initialMenuPosition(x: number, y: number, vp: Viewport): { x: number; y: number } {
  const right = vp.width - EDGE_MARGIN - MENU_WIDTH;
  return { x: Math.max(EDGE_MARGIN, Math.min(x, right)), y: Math.max(EDGE_MARGIN, y) };
}

/** Once drawn: pulled up (or left) when its bottom (right) edge passes the window less 8 px. */
export function settleMenuPosition(
  pos: { x: number; y: number },
  size: { width: number; height: number },
  vp: Viewport,
): { x: number; y: number } {
  let { x, y } = pos;
  if (y + size.height > vp.height - EDGE_MARGIN) y = Math.max(EDGE_MARGIN, vp.height - size.height - EDGE_MARGIN);
  if (x + size.width > vp.width - EDGE_MARGIN) x = Math.max(EDGE_MARGIN, vp.width - size.width - EDGE_MARGIN);
  return { x, y };
}

/** Flyouts open to the right unless menu x + 210 + 200 passes the window width less 8. */
export const flyoutOpensLeft = (menuX: number, vp: Viewport): boolean =>
  menuX + MENU_WIDTH + FLYOUT_WIDTH > vp.width - EDGE_MARGIN;

/**
 * A flyout's window position, given its natural one, its size and its entry's bottom: turned
 * to end 4 px below the entry when it passes the bottom, kept 8 px inside the other edges.
 */
export function settleFlyout(
  natural: { left: number; top: number },
  size: { width: number; height: number },
  entryBottom: number,
  vp: Viewport,
): { left: number; top: number } {
  let { left, top } = natural;
  if (top + size.height > vp.height - EDGE_MARGIN) {
    top = entryBottom + 4 - size.height;
    if (top < EDGE_MARGIN) top = EDGE_MARGIN;
  }
  if (top < EDGE_MARGIN) top = EDGE_MARGIN;
  if (left + size.width > vp.width - EDGE_MARGIN) left -= left + size.width - (vp.width - EDGE_MARGIN);
  if (left < EDGE_MARGIN) left = EDGE_MARGIN;
  return { left, top };
}

// ---- clipboard ----

export async function copySelection(editor: Editor): Promise<void> {
  const text = selectionText(editor);
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    editor.commands.focus();
    document.execCommand("copy");
  }
}

export async function cutSelection(editor: Editor): Promise<void> {
  await copySelection(editor);
  editor.chain().focus().deleteSelection().run();
}

/** Plain text as document content: blank lines part paragraphs, single line breaks stay breaks. */
export function plainTextContent(text: string) {
  const paragraphs = text.replace(/\r\n?/g, "\n").split(/\n{2,}/);
  return paragraphs.map((para) => {
    const content: { type: string; text?: string }[] = [];
    para.split("\n").forEach((line, i) => {
      if (i > 0) content.push({ type: "hardBreak" });
      if (line !== "") content.push({ type: "text", text: line });
    });
    return { type: "paragraph", ...(content.length ? { content } : {}) };
  });
}

/** Inserts text at the cursor without interpreting any markup in it. */
export function insertPlainText(editor: Editor, text: string): void {
  if (text === "") return;
  const nodes = plainTextContent(text).map((p) => editor.schema.nodeFromJSON(p));
  // Open on both sides, as a paste: the first paragraph joins the text before the cursor,
  // the last the text after it.
  const slice = new Slice(Fragment.fromArray(nodes), 1, 1);
  editor.commands.focus();
  editor.view.dispatch(editor.state.tr.replaceSelection(slice).scrollIntoView());
}

export async function pasteClipboard(editor: Editor): Promise<void> {
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    editor.commands.focus();
    document.execCommand("paste");
    return;
  }
  insertPlainText(editor, text);
}

// ---- scene break ----

function partHtml(editor: Editor, doc: PMNode): string {
  const empty = doc.childCount === 0 || (doc.childCount === 1 && doc.firstChild!.isTextblock && doc.firstChild!.content.size === 0);
  return empty ? "" : getHTMLFromFragment(doc.content, editor.schema);
}

/**
 * Splits the open scene at the start of the selection: the part before stays, a new scene
 * right after it holds the rest and becomes the open one. Nothing without an open scene.
 */
export function insertSceneBreak(editor: Editor): string | null {
  const store = useEditorStore.getState();
  const sceneId = store.activeSceneId;
  const chapterId = store.activeChapterId;
  if (!sceneId || !chapterId || store.activeSectionId) return null;
  // An edit still in the editor's buffer must not later overwrite the shortened scene.
  flushPendingContent();
  const { doc } = editor.state;
  const at = editor.state.selection.from;
  const before = partHtml(editor, doc.cut(0, at));
  const after = partHtml(editor, doc.cut(at));
  const original = store.scenes.find((x) => x.id === sceneId)?.content ?? "";
  store.updateSceneCursorPos(sceneId, at);
  store.updateSceneContent(sceneId, before, countWordsInHtml(before));
  const next = useEditorStore.getState().addScene(chapterId, sceneId);
  useEditorStore.getState().updateSceneContent(next, after, countWordsInHtml(after));
  lastBreak = { sceneId, newSceneId: next, original, before, after };
  return next;
}

// The newest scene break, which Mod+Z takes back while both scenes are as it left them.
interface SceneBreak {
  sceneId: string;
  newSceneId: string;
  original: string;
  before: string;
  after: string;
}
let lastBreak: SceneBreak | null = null;

/**
 * Whether Mod+Z in the editor takes back the newest scene break: the new scene is open, its
 * own history is used up, and neither scene has changed since the break.
 */
export function canUndoSceneBreak(editor: Editor): boolean {
  const b = lastBreak;
  if (!b || editor.isDestroyed) return false;
  const s = useEditorStore.getState();
  if (s.activeSceneId !== b.newSceneId || undoDepth(editor.state) > 0) return false;
  const first = s.scenes.find((x) => x.id === b.sceneId);
  const second = s.scenes.find((x) => x.id === b.newSceneId);
  return first?.content === b.before && second?.content === b.after && partHtml(editor, editor.state.doc) === b.after;
}

/** Joins the two scenes of the newest break back into one, the cursor where the break was. */
export async function undoSceneBreak(editor: Editor): Promise<boolean> {
  if (!canUndoSceneBreak(editor)) return false;
  const b = lastBreak!;
  lastBreak = null;
  const store = useEditorStore.getState();
  store.updateSceneContent(b.sceneId, b.original, countWordsInHtml(b.original));
  await usePersistenceStore.getState().deleteScene(b.newSceneId);
  useEditorStore.getState().setActiveScene(b.sceneId);
  return true;
}
