import { BookMarked, ChevronDown, ChevronRight, FileText } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { buildResults, type ResultEntry, resultsHeading } from "../../services/search/results";
import { useEditorStore } from "../../stores/editorStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";

const CATEGORY_LABEL: Record<string, string> = { front: "Front Matter", back: "Back Matter", part: "Part" };

/** Matches of the chapter and project scopes, grouped by chapter, with a preview per scene. */
export function ProjectSearchResults() {
  const units = useFindReplaceStore((s) => s.matchesPerContent);
  const term = useFindReplaceStore((s) => s.searchTerm);
  const scope = useFindReplaceStore((s) => s.scope);
  const total = useFindReplaceStore((s) => s.totalMatches);
  const isOpen = useFindReplaceStore((s) => s.isOpen);
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  const [collapsed, setCollapsed] = useState<Set<string>>(() => new Set());

  useEffect(() => {
    if (!isOpen) setCollapsed(new Set());
  }, [isOpen]);

  const { groups, singles } = useMemo(() => {
    const ed = useEditorStore.getState();
    return buildResults(units, { scenes: ed.scenes, chapters: ed.chapters, parts: ed.parts, getSectionById: ed.getSectionById }, term);
  }, [units, term]);

  if (scope === "scene" || term === "" || total === 0 || groups.length + singles.length === 0) return null;

  const openId = activeSceneId ?? activeSectionId;
  const choose = (entry: ResultEntry) => {
    useFindReplaceStore.setState({ activeMatchIndex: entry.matchOffset + 1 });
    useFindReplaceStore.getState()._navigateToContent(entry);
  };
  const toggle = (id: string) => {
    const next = new Set(collapsed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setCollapsed(next);
  };

  return (
    <div className="project-search-results">
      <div className="project-search-heading">{resultsHeading(total, groups.length + singles.length)}</div>
      <div className="project-search-list">
        {groups.map((g) => {
          const open = !collapsed.has(g.chapterId);
          return (
            <div key={g.chapterId} className="project-search-group">
              <button type="button" className="project-search-group-head" onClick={() => toggle(g.chapterId)}>
                {open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
                <span className="project-search-title">{g.chapterTitle}</span>
                <span className="project-search-pill">{g.totalCount}</span>
              </button>
              {open &&
                g.entries.map((entry) => (
                  <button
                    type="button"
                    key={`${entry.contentType}:${entry.contentId}`}
                    className={`project-search-entry${entry.contentId === openId ? " active" : ""}`}
                    onClick={() => choose(entry)}
                  >
                    <span className="project-search-title">{entry.title}</span>
                    <span className="project-search-counts">
                      {entry.contentCount > 0 ? `${entry.contentCount} in text` : ""}
                      {entry.contentCount > 0 && entry.metadataCount > 0 ? ", " : ""}
                      {entry.metadataCount > 0 ? `${entry.metadataCount} in metadata` : ""}
                    </span>
                    {entry.preview && (
                      // The preview is built from escaped text with one mark element of our own.
                      <span className="project-search-preview" dangerouslySetInnerHTML={{ __html: entry.preview }} />
                    )}
                  </button>
                ))}
            </div>
          );
        })}
        {singles.map((entry) => (
          <button
            type="button"
            key={`${entry.contentType}:${entry.contentId}`}
            className={`project-search-entry single${entry.contentId === openId ? " active" : ""}`}
            onClick={() => choose(entry)}
          >
            {entry.contentType === "part" ? <BookMarked size={12} /> : <FileText size={12} />}
            <span className="project-search-title">{entry.title}</span>
            <span className="project-search-pill">{CATEGORY_LABEL[entry.contentType === "part" ? "part" : (entry.category ?? "")] ?? ""}</span>
            <span className="project-search-pill">{entry.count}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
