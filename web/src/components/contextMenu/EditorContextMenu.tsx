// The right-click menu of the editor's document area: clipboard, formatting, scene break,
// insertions, search shortcuts and the selection's word count.
import type { Editor } from "@tiptap/core";
import { ChevronRight } from "lucide-react";
import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { spellCheckMarksAt } from "../../extensions/SpellCheckHighlight";
import { useEditorStore } from "../../stores/editorStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";
import { useNotebookStore } from "../../stores/notebookStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useSpellCheckStore } from "../../stores/spellCheckStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { OrnamentPicker } from "../ornaments/OrnamentPicker";
import { insertImageFromDisk } from "./insertImage";
import {
  FLYOUT_CLOSE_DELAY_MS,
  FLYOUT_WIDTH,
  type FlyoutId,
  MENU_WIDTH,
  type MenuEntry,
  type NestedFlyoutId,
  alignEntries,
  buildMenuEntries,
  copySelection,
  countSelectionWords,
  cutSelection,
  flyoutOpensLeft,
  formatEntries,
  headingEntries,
  initialMenuPosition,
  insertEntries,
  insertSceneBreak,
  isMacPlatform,
  pasteClipboard,
  selectionText,
  settleFlyout,
  settleMenuPosition,
} from "./contextMenuModel";
import "./EditorContextMenu.css";

export interface EditorContextMenuProps {
  editor: Editor | null;
  containerRef: RefObject<HTMLElement | null>;
}

interface MenuState {
  x: number;
  y: number;
  hasSelection: boolean;
  wordCount: number;
  /** The selected text when the menu opened. */
  selected: string;
  misspelling: { word: string; from: number; to: number; suggestions: string[] } | null;
}

const viewport = () => ({ width: window.innerWidth, height: window.innerHeight });

/** Runs an editor command after giving the focus back to the editor. */
function runFormat(editor: Editor, id: string): void {
  const chain = editor.chain().focus();
  switch (id) {
    case "bold": chain.toggleBold().run(); break;
    case "italic": chain.toggleItalic().run(); break;
    case "underline": chain.toggleUnderline().run(); break;
    case "strike": chain.toggleStrike().run(); break;
    case "clear-formatting": chain.unsetAllMarks().clearNodes().run(); break;
    case "heading-1": chain.toggleHeading({ level: 1 }).run(); break;
    case "heading-2": chain.toggleHeading({ level: 2 }).run(); break;
    case "heading-3": chain.toggleHeading({ level: 3 }).run(); break;
    case "blockquote": chain.toggleBlockquote().run(); break;
    case "bullet-list": chain.toggleBulletList().run(); break;
    case "ordered-list": chain.toggleOrderedList().run(); break;
    case "align-left": chain.setTextAlign("left").run(); break;
    case "align-center": chain.setTextAlign("center").run(); break;
    case "align-right": chain.setTextAlign("right").run(); break;
  }
}

function Entries({
  entries,
  onAction,
  onFlyoutEnter,
  onFlyoutLeave,
  openFlyout,
}: {
  entries: MenuEntry[];
  onAction: (id: string) => void;
  onFlyoutEnter?: (id: string, el: HTMLElement) => void;
  onFlyoutLeave?: () => void;
  openFlyout?: string | null;
}) {
  return (
    <>
      {entries.map((entry) => {
        if (entry.kind === "divider") return <div key={entry.id} role="separator" className="ui-menu-divider" />;
        if (entry.kind === "info") return <div key={entry.id} className="ui-menu-info" data-testid={`ctx-${entry.id}`}>{entry.label}</div>;
        if (entry.kind === "flyout")
          return (
            <button
              key={entry.id}
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={openFlyout === entry.id}
              className={["ctx-item", openFlyout === entry.id ? "ctx-item-open" : ""].join(" ")}
              data-testid={`ctx-${entry.id}`}
              onMouseEnter={(e) => onFlyoutEnter?.(entry.id, e.currentTarget)}
              onMouseLeave={() => onFlyoutLeave?.()}
              onClick={(e) => onFlyoutEnter?.(entry.id, e.currentTarget)}
            >
              <span className="ctx-label">{entry.label}</span>
              <ChevronRight size={12} />
            </button>
          );
        return (
          <button
            key={entry.id}
            type="button"
            role="menuitem"
            className="ctx-item"
            data-testid={`ctx-${entry.id}`}
            disabled={entry.disabled}
            title={entry.title}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => onAction(entry.id)}
          >
            <span className="ctx-label">{entry.label}</span>
            {entry.shortcut && <span className="ctx-shortcut">{entry.shortcut}</span>}
          </button>
        );
      })}
    </>
  );
}

/** A flyout beside its entry, kept inside the window. */
function Flyout({
  anchor,
  menuX,
  children,
  onEnter,
  onLeave,
  testId,
}: {
  anchor: HTMLElement;
  menuX: number;
  children: React.ReactNode;
  onEnter: () => void;
  onLeave: () => void;
  testId: string;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const r = anchor.getBoundingClientRect();
    const vp = viewport();
    const parent = anchor.closest(".ctx-menu, .ctx-flyout")?.getBoundingClientRect();
    const parentLeft = parent?.left ?? menuX;
    const parentWidth = parent?.width ?? MENU_WIDTH;
    const left = flyoutOpensLeft(menuX, vp) ? parentLeft - FLYOUT_WIDTH : parentLeft + parentWidth;
    const el = ref.current!;
    setPos(settleFlyout({ left, top: r.top }, { width: el.offsetWidth || FLYOUT_WIDTH, height: el.offsetHeight }, r.bottom, vp));
  }, [anchor, menuX]);
  return (
    <div
      ref={ref}
      role="menu"
      className="ui-menu ctx-flyout"
      data-testid={testId}
      style={{ width: FLYOUT_WIDTH, left: pos?.left ?? -9999, top: pos?.top ?? -9999 }}
      onMouseEnter={onEnter}
      onMouseLeave={onLeave}
    >
      {children}
    </div>
  );
}

export function EditorContextMenu({ editor, containerRef }: EditorContextMenuProps) {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [pos, setPos] = useState<{ x: number; y: number } | null>(null);
  const [flyout, setFlyout] = useState<{ id: FlyoutId; anchor: HTMLElement } | null>(null);
  const [nested, setNested] = useState<{ id: NestedFlyoutId; anchor: HTMLElement } | null>(null);
  const [ornamentMode, setOrnamentMode] = useState<"block" | "inline" | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const timers = useRef<{ flyout: number | null; nested: number | null }>({ flyout: null, nested: null });
  const sceneOpen = useEditorStore((s) => s.activeSceneId !== null && s.activeChapterId !== null && s.activeSectionId === null);
  const isMac = isMacPlatform();

  const clearTimer = (which: "flyout" | "nested") => {
    const t = timers.current[which];
    if (t !== null) window.clearTimeout(t);
    timers.current[which] = null;
  };
  const close = useCallback(() => {
    clearTimer("flyout");
    clearTimer("nested");
    setMenu(null);
    setPos(null);
    setFlyout(null);
    setNested(null);
  }, []);

  // Opening on a right-click inside the document area.
  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (!editor) return;
      const { empty } = editor.state.selection;
      let misspelling: MenuState["misspelling"] = null;
      try {
        const at = editor.view.posAtCoords({ left: event.clientX, top: event.clientY });
        const mark = at ? spellCheckMarksAt(editor.state, at.pos)[0] : undefined;
        if (mark) misspelling = { word: mark.word || editor.state.doc.textBetween(mark.from, mark.to), from: mark.from, to: mark.to, suggestions: [] };
      } catch {
        misspelling = null;
      }
      setFlyout(null);
      setNested(null);
      setMenu({
        x: event.clientX,
        y: event.clientY,
        hasSelection: !empty,
        wordCount: empty ? 0 : countSelectionWords(editor),
        selected: empty ? "" : selectionText(editor),
        misspelling,
      });
      if (misspelling) {
        const asked = misspelling;
        void useSpellCheckStore
          .getState()
          .getSuggestions(asked.word)
          .then((suggestions) =>
            setMenu((m) => (m?.misspelling && m.misspelling.from === asked.from && m.misspelling.word === asked.word ? { ...m, misspelling: { ...m.misspelling, suggestions } } : m)),
          );
      }
      setPos(initialMenuPosition(event.clientX, event.clientY, viewport()));
    };
    container.addEventListener("contextmenu", onContextMenu);
    return () => container.removeEventListener("contextmenu", onContextMenu);
  }, [editor, containerRef]);

  // Once drawn, kept inside the window.
  useLayoutEffect(() => {
    if (!menu || !pos || !menuRef.current) return;
    const el = menuRef.current;
    const next = settleMenuPosition(pos, { width: el.offsetWidth || MENU_WIDTH, height: el.offsetHeight }, viewport());
    if (next.x !== pos.x || next.y !== pos.y) setPos(next);
  }, [menu, pos]);

  // Closing on a press outside, Escape or any scroll.
  useEffect(() => {
    if (!menu) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (target?.closest?.(".ctx-menu, .ctx-flyout")) return;
      close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    document.addEventListener("mousedown", onDown, true);
    document.addEventListener("keydown", onKey, true);
    window.addEventListener("scroll", close, true);
    return () => {
      document.removeEventListener("mousedown", onDown, true);
      document.removeEventListener("keydown", onKey, true);
      window.removeEventListener("scroll", close, true);
    };
  }, [menu, close]);

  useEffect(() => () => {
    clearTimer("flyout");
    clearTimer("nested");
  }, []);

  const act = (id: string) => {
    const current = editor;
    const text = current ? selectionText(current) : "";
    close();
    if (!current) return;
    switch (id) {
      case "cut": void cutSelection(current); return;
      case "copy": void copySelection(current); return;
      case "paste": void pasteClipboard(current); return;
      case "select-all": current.chain().focus().selectAll().run(); return;
      case "scene-break": insertSceneBreak(current); return;
      case "ornament-block":
      case "ornament-inline": {
        const mode = id === "ornament-block" ? "block" : "inline";
        requestAnimationFrame(() => setOrnamentMode(mode));
        return;
      }
      case "image": void insertImageFromDisk(current); return;
      case "add-to-notebook": {
        // Blocks stay on lines of their own.
        const task = menu?.selected || text;
        if (task.trim()) useNotebookStore.getState().openAddToNotebook(task);
        return;
      }
      case "find-all": {
        useFindReplaceStore.getState().open(false);
        setTimeout(() => useFindReplaceStore.getState().setSearchTerm(text), 0);
        return;
      }
      default:
        if (id.startsWith("suggestion:") && menu?.misspelling) {
          const suggestion = menu.misspelling.suggestions[Number(id.slice("suggestion:".length))];
          if (suggestion !== undefined) useSpellCheckStore.getState().replaceWord(current, menu.misspelling.from, menu.misspelling.to, suggestion);
          return;
        }
        if (id === "add-to-dictionary" && menu?.misspelling) {
          useSpellCheckStore.getState().addToPersonalDictionary(menu.misspelling.word);
          usePersistenceStore.getState().savePersonalDictionary().catch((error: unknown) => console.error("Failed to save personal dictionary:", error));
          return;
        }
        if (id === "ignore-all" && menu?.misspelling) {
          useSpellCheckStore.getState().ignoreAll(menu.misspelling.word);
          return;
        }
        runFormat(current, id);
    }
  };

  const enterFlyout = (id: string, anchor: HTMLElement) => {
    clearTimer("flyout");
    if (flyout?.id !== id) {
      setNested(null);
      setFlyout({ id: id as FlyoutId, anchor });
    }
  };
  const leaveFlyout = () => {
    clearTimer("flyout");
    timers.current.flyout = window.setTimeout(() => {
      setFlyout(null);
      setNested(null);
    }, FLYOUT_CLOSE_DELAY_MS);
  };
  const enterNested = (id: string, anchor: HTMLElement) => {
    clearTimer("flyout");
    clearTimer("nested");
    if (nested?.id !== id) setNested({ id: id as NestedFlyoutId, anchor });
  };
  const leaveNested = () => {
    clearTimer("nested");
    timers.current.nested = window.setTimeout(() => setNested(null), FLYOUT_CLOSE_DELAY_MS);
  };
  const holdFlyout = () => clearTimer("flyout");
  const holdNested = () => {
    clearTimer("flyout");
    clearTimer("nested");
  };

  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  const globalOrnaments = useOrnamentStore((s) => s.globalOrnaments);

  return (
    <>
      {menu && pos &&
        createPortal(
          <div
            ref={menuRef}
            role="menu"
            className="ui-menu ctx-menu"
            data-testid="editor-context-menu"
            style={{ left: pos.x, top: pos.y, width: MENU_WIDTH }}
            onContextMenu={(e) => e.preventDefault()}
          >
            <Entries
              entries={buildMenuEntries({ ...menu, sceneOpen, isMac })}
              onAction={act}
              onFlyoutEnter={enterFlyout}
              onFlyoutLeave={leaveFlyout}
              openFlyout={flyout?.id ?? null}
            />
            {flyout && (
              <Flyout anchor={flyout.anchor} menuX={pos.x} onEnter={holdFlyout} onLeave={leaveFlyout} testId={`ctx-flyout-${flyout.id}`}>
                <Entries
                  entries={flyout.id === "format" ? formatEntries(isMac) : insertEntries(isMac)}
                  onAction={act}
                  onFlyoutEnter={enterNested}
                  onFlyoutLeave={leaveNested}
                  openFlyout={nested?.id ?? null}
                />
                {nested && (
                  <Flyout anchor={nested.anchor} menuX={pos.x} onEnter={holdNested} onLeave={leaveNested} testId={`ctx-flyout-${nested.id}`}>
                    <Entries entries={nested.id === "heading" ? headingEntries() : alignEntries()} onAction={act} />
                  </Flyout>
                )}
              </Flyout>
            )}
          </div>,
          document.body,
        )}
      {ornamentMode &&
        createPortal(
          <OrnamentOverlay
            mode={ornamentMode}
            customOrnaments={customOrnaments}
            globalOrnaments={globalOrnaments}
            onDone={(ornamentId) => {
              const mode = ornamentMode;
              setOrnamentMode(null);
              if (!ornamentId || !editor) return;
              const chain = editor.chain().focus();
              if (mode === "block") chain.insertOrnamentBlock({ ornamentId, ornamentSize: 1.0 }).run();
              else chain.insertOrnamentInline({ ornamentId, ornamentSize: 1.0 }).run();
            }}
          />,
          document.body,
        )}
    </>
  );
}

/** The ornament picker over the window, its list opened at once. */
function OrnamentOverlay({
  mode,
  customOrnaments,
  globalOrnaments,
  onDone,
}: {
  mode: "block" | "inline";
  customOrnaments: React.ComponentProps<typeof OrnamentPicker>["customOrnaments"];
  globalOrnaments: React.ComponentProps<typeof OrnamentPicker>["globalOrnaments"];
  onDone: (ornamentId: string | null) => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>(".ornament-picker-trigger")?.click();
  }, []);
  return (
    <div
      className="ctx-ornament-overlay"
      data-testid="ctx-ornament-overlay"
      data-mode={mode}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onDone(null);
      }}
    >
      <div ref={box} className="ctx-ornament-box">
        <OrnamentPicker
          value={null}
          onChange={(id) => onDone(id)}
          customOrnaments={customOrnaments}
          globalOrnaments={globalOrnaments}
          placeholder="Select ornament to insert..."
        />
      </div>
    </div>
  );
}
