import {
  ArrowDown,
  ArrowUp,
  BookOpen,
  Bold,
  Bookmark,
  CaseSensitive,
  Database,
  FileText,
  Italic,
  Layers,
  Regex,
  Replace,
  ReplaceAll,
  TextSelect,
  Trash2,
  Underline,
  Undo2,
  WholeWord,
  X,
} from "lucide-react";
import { type KeyboardEvent, type MouseEvent, useEffect, useRef, useState } from "react";
import { useEditorContext } from "../../contexts/EditorContext";
import { searchHighlightKey } from "../../extensions/SearchHighlight";
import { useEditorStore } from "../../stores/editorStore";
import { type FindScope, type FormattingFilter, type SavedSearch, useFindReplaceStore } from "../../stores/findReplaceStore";
import { ProjectSearchResults } from "./ProjectSearchResults";
import "./find.css";
import { shortcutLabel } from "../../utils/shortcuts";
import { windowedDocumentKey } from "../editor/windowedDocument";

const TYPING_DELAY_MS = 150;

/** The text shown beside the search field: "3 of 7", "No results", "Invalid regex" or nothing. */
export function matchDisplay(s: {
  searchTerm: string;
  regexError: string | null;
  totalMatches: number;
  activeMatchIndex: number;
  includeMetadata: boolean;
  metadataMatches: number;
}): string {
  if (s.regexError) return "Invalid regex";
  if (s.searchTerm === "") return "";
  if (s.totalMatches === 0) return "No results";
  const meta = s.includeMetadata && s.metadataMatches > 0 ? ` (${s.metadataMatches} in metadata)` : "";
  return `${Math.max(s.activeMatchIndex, 0)} of ${s.totalMatches}${meta}`;
}

/** The short tag of a saved search: scope, then " Aa", " ab", " .*" and the filter letter. */
export function savedSearchTag(x: SavedSearch): string {
  const scope = x.scope === "all" ? "All" : x.scope === "chapter" ? "Ch" : "Scene";
  return (
    scope +
    (x.caseSensitive ? " Aa" : "") +
    (x.wholeWord ? " ab" : "") +
    (x.useRegex ? " .*" : "") +
    (x.formattingFilter ? ` ${x.formattingFilter.charAt(0).toUpperCase()}` : "")
  );
}

const SCOPE_ICONS: Record<FindScope, typeof FileText> = { scene: FileText, chapter: BookOpen, all: Layers };

/** The floating find-and-replace panel over the editor area. */
export function FindPanel() {
  const s = useFindReplaceStore();
  const { editor } = useEditorContext();
  const activeSceneId = useEditorStore((e) => e.activeSceneId);
  const activeSectionId = useEditorStore((e) => e.activeSectionId);
  const [showSaved, setShowSaved] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Register the live editor with the store.
  useEffect(() => {
    useFindReplaceStore.getState().setEditor(editor);
  }, [editor]);

  // Drop a pending recount when the panel goes away.
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  // On opening and on every further open request: take a short selection as the term, focus the field.
  useEffect(() => {
    if (!s.isOpen) {
      setShowSaved(false);
      return;
    }
    const store = useFindReplaceStore.getState();
    const ed = store._editor;
    if (ed && !ed.isDestroyed) {
      const { from, to, empty } = ed.state.selection;
      if (!empty) {
        const text = ed.state.doc.textBetween(from, to, " ");
        if (text !== "" && text.length < 100) store.setSearchTerm(text);
      }
    }
    const id = setTimeout(() => {
      searchRef.current?.focus();
      searchRef.current?.select();
    }, 0);
    return () => clearTimeout(id);
  }, [s.isOpen, s._focusRequestId]);

  // Follow the open scene or section; the editor may load the new content after this render.
  useEffect(() => {
    if (!useFindReplaceStore.getState().isOpen || useFindReplaceStore.getState().searchTerm === "") return;
    const id = setTimeout(() => useFindReplaceStore.getState().recountKeepingActive(), 0);
    return () => clearTimeout(id);
  }, [activeSceneId, activeSectionId]);

  // Ask the highlight again: a new search builds it, a new current match moves its mark, closing the panel takes its marks away.
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    editor.view.dispatch(editor.state.tr.setMeta(searchHighlightKey, true).setMeta("addToHistory", false));
  }, [editor, s.isOpen, s.searchTerm, s.caseSensitive, s.wholeWord, s.useRegex, s.activeMatchIndex, s.formattingFilter, s.findInSelection, s.matchesPerContent, activeSceneId, activeSectionId]);

  // Bring the current match into view once the highlight is drawn.
  useEffect(() => {
    if (!s.isOpen || !editor || s.activeMatchIndex < 1) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        try {
          if (editor.isDestroyed) return;
          // (In a windowed document a smooth scroll would cross placeholders drawn afresh on its way.)
          const behavior = windowedDocumentKey.getState(editor.state)?.active ? "auto" : "smooth";
          editor.view.dom.querySelector(".search-match-active")?.scrollIntoView({ block: "center", behavior });
        } catch {
          // The editor went away in between.
        }
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [editor, s.isOpen, s.activeMatchIndex, s.totalMatches, activeSceneId, activeSectionId]);

  if (!s.isOpen) return null;

  const store = useFindReplaceStore.getState;
  const invalid = s.regexError !== null;
  const noMatch = s.totalMatches === 0;
  const current = s.activeMatchIndex >= 1 ? s._resolveMatchIndex(s.activeMatchIndex) : null;
  const onMetadata = !!current && current.local > current.unit.contentCount;

  const closePanel = () => {
    store().close();
    if (editor && !editor.isDestroyed) editor.commands.focus();
  };

  const onTermChange = (value: string) => {
    useFindReplaceStore.setState({ searchTerm: value, _historyIndex: -1 });
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      store()._validateAndRecompute();
    }, TYPING_DELAY_MS);
  };

  const flushTyping = () => {
    if (!timer.current) return;
    clearTimeout(timer.current);
    timer.current = null;
    store()._validateAndRecompute();
  };

  const commonKeys = (e: KeyboardEvent<HTMLInputElement>): boolean => {
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      e.nativeEvent.stopImmediatePropagation();
      closePanel();
      return true;
    }
    if (e.key === "Enter" && e.shiftKey) {
      e.preventDefault();
      flushTyping();
      store().findPrev();
      return true;
    }
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === "z" && store().canUndoReplace) {
      e.preventDefault();
      store().undoLastReplace();
      return true;
    }
    return false;
  };

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (commonKeys(e)) return;
    if (e.key === "ArrowUp") {
      e.preventDefault();
      store().historyPrev();
    } else if (e.key === "ArrowDown") {
      e.preventDefault();
      store().historyNext();
    } else if (e.key === "Enter") {
      e.preventDefault();
      flushTyping();
      store().findNext();
    }
  };

  const onReplaceKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (commonKeys(e)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      flushTyping();
      store().replaceCurrentMatch();
    }
  };

  // Buttons must not take the focus or the selection away from the editor.
  const keepSelection = (e: MouseEvent) => {
    const t = e.target as HTMLElement;
    if (t.closest("input, textarea, select, label")) return;
    e.preventDefault();
  };

  const filterButton = (filter: Exclude<FormattingFilter, null>, title: string, Icon: typeof Bold) => (
    <button
      type="button"
      className={`find-toggle${s.formattingFilter === filter ? " active" : ""}`}
      title={title}
      aria-pressed={s.formattingFilter === filter}
      onClick={() => store().setFormattingFilter(s.formattingFilter === filter ? null : filter)}
    >
      <Icon size={14} />
    </button>
  );

  const ScopeIcon = SCOPE_ICONS[s.scope];

  return (
    <div className="find-panel" role="search" onMouseDown={keepSelection}>
      <div className="find-row">
        <div className="find-field">
          <input
            ref={searchRef}
            className="find-input"
            aria-label="Find"
            placeholder="Find (try chapter:, scene:, character:, location:, tag:)"
            spellCheck={false}
            value={s.searchTerm}
            onChange={(e) => onTermChange(e.target.value)}
            onKeyDown={onSearchKey}
          />
          <div className="find-field-toggles">
            <button type="button" className={`find-toggle${s.caseSensitive ? " active" : ""}`} title="Match case" aria-pressed={s.caseSensitive} onClick={() => store().toggleCaseSensitive()}>
              <CaseSensitive size={14} />
            </button>
            <button type="button" className={`find-toggle${s.wholeWord ? " active" : ""}`} title="Whole word" aria-pressed={s.wholeWord} onClick={() => store().toggleWholeWord()}>
              <WholeWord size={14} />
            </button>
            <button type="button" className={`find-toggle${s.useRegex ? " active" : ""}`} title="Match by pattern (e.g. say|says|said)" aria-pressed={s.useRegex} onClick={() => store().toggleUseRegex()}>
              <Regex size={14} />
            </button>
          </div>
        </div>
        <span className={`find-count${invalid ? " find-error-text" : ""}`} data-testid="find-count">
          {matchDisplay(s)}
        </span>
        <button type="button" className="find-button" title="Previous match (Shift+Enter)" disabled={noMatch} onClick={() => store().findPrev()}>
          <ArrowUp size={14} />
        </button>
        <button type="button" className="find-button" title="Next match (Enter)" disabled={noMatch} onClick={() => store().findNext()}>
          <ArrowDown size={14} />
        </button>
        <button type="button" className="find-button" title="Close (Escape)" onClick={closePanel}>
          <X size={14} />
        </button>
      </div>

      <div className="find-row find-options">
        <label className="find-scope">
          <ScopeIcon size={14} />
          <select aria-label="Scope" value={s.scope} onChange={(e) => store().setScope(e.target.value as FindScope)}>
            <option value="scene">Active Scene</option>
            <option value="chapter">Current Chapter</option>
            <option value="all">All Content</option>
          </select>
        </label>
        <button type="button" className={`find-toggle labelled${s.includeMetadata ? " active" : ""}`} title="Include metadata (titles, synopses, POV, locations, tags)" aria-pressed={s.includeMetadata} onClick={() => store().toggleIncludeMetadata()}>
          <Database size={14} /> Metadata
        </button>
        <button type="button" className={`find-toggle labelled${s.findInSelection ? " active" : ""}`} title="Find in selection" aria-pressed={s.findInSelection} onClick={() => store().toggleFindInSelection()}>
          <TextSelect size={14} /> Selection
        </button>
        {filterButton("bold", "Only bold text", Bold)}
        {filterButton("italic", "Only italic text", Italic)}
        {filterButton("underline", "Only underlined text", Underline)}
        <button
          type="button"
          className={`find-toggle labelled${showSaved ? " active" : ""}`}
          title={s.savedSearches.length > 0 ? `Saved searches (${s.savedSearches.length})` : "Saved searches"}
          aria-pressed={showSaved}
          onClick={() => setShowSaved(!showSaved)}
        >
          <Bookmark size={14} /> Saved
        </button>
        <button
          type="button"
          className={`find-toggle labelled${s.showReplace ? " active" : ""}`}
          title={s.showReplace ? "Hide replace" : "Show replace"}
          aria-pressed={s.showReplace}
          onClick={() => useFindReplaceStore.setState({ showReplace: !s.showReplace })}
        >
          <Replace size={14} /> Replace
        </button>
      </div>

      {s.showReplace && (
        <div className="find-row">
          <div className="find-field">
            <input
              className="find-input"
              aria-label="Replace"
              placeholder="Replace"
              spellCheck={false}
              value={s.replaceTerm}
              onChange={(e) => store().setReplaceTerm(e.target.value)}
              onKeyDown={onReplaceKey}
            />
            <div className="find-field-toggles">
              <button
                type="button"
                className={`find-toggle${s.preserveCase ? " active" : ""}`}
                title="Preserve case (john→marcus maps John→Marcus, JOHN→MARCUS)"
                aria-pressed={s.preserveCase}
                onClick={() => store().togglePreserveCase()}
              >
                Aa
              </button>
            </div>
          </div>
          <button
            type="button"
            className="find-button"
            title={onMetadata ? "Cannot replace metadata matches" : "Replace (Enter in replace field)"}
            disabled={noMatch || onMetadata}
            onClick={() => store().replaceCurrentMatch()}
          >
            <Replace size={14} />
          </button>
          <button type="button" className="find-button" title="Replace all in scope" disabled={noMatch} onClick={() => store().replaceAllInScope()}>
            <ReplaceAll size={14} />
          </button>
          {s.canUndoReplace && (
            <button type="button" className="find-button" title={`Undo last replace all (${shortcutLabel("Mod+Z")})`} onClick={() => store().undoLastReplace()}>
              <Undo2 size={14} />
            </button>
          )}
        </div>
      )}

      {showSaved && (
        <div className="find-saved">
          <div className="find-saved-head">
            <span>Saved Searches</span>
            {s.searchTerm !== "" && (
              <button type="button" className="find-link" title="Save current search" onClick={() => store().saveCurrentSearch()}>
                Save
              </button>
            )}
          </div>
          {s.savedSearches.length === 0 ? (
            <div className="find-saved-empty">No saved searches yet</div>
          ) : (
            <ul className="find-saved-list">
              {s.savedSearches.map((x) => (
                <li key={x.id}>
                  <button
                    type="button"
                    className="find-link"
                    title={`Load: ${x.searchTerm}`}
                    onClick={() => {
                      store().loadSavedSearch(x.id);
                      setShowSaved(false);
                    }}
                  >
                    {x.name}
                  </button>
                  <span className="find-saved-tag">{savedSearchTag(x)}</span>
                  <button type="button" className="find-button" title="Delete" onClick={() => store().deleteSavedSearch(x.id)}>
                    <Trash2 size={12} />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}

      {invalid && (
        <div className="find-error" role="alert">
          {s.regexError}
        </div>
      )}

      <ProjectSearchResults />
    </div>
  );
}
