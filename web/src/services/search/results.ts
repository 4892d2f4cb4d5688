// The project-wide results list: units grouped by chapter, with a text preview per scene.
import { getSectionLabel } from "../project/sceneFiles";

/** One unit of search results: a scene or section, or a chapter or part searched for metadata. */
export interface MatchUnit {
  contentId: string;
  contentType: "scene" | "section" | "chapter" | "part";
  chapterId: string | null;
  category: null | "front" | "back";
  count: number;
  contentCount: number;
  metadataCount: number;
}

export interface ResultEntry extends MatchUnit {
  matchOffset: number;
  title: string;
  preview?: string | null;
  isMetadata?: boolean;
}

export interface ResultGroup {
  chapterId: string;
  chapterTitle: string;
  totalCount: number;
  entries: ResultEntry[];
}

export interface ResultsSource {
  scenes: readonly { id: string; chapterId: string | null; title: string; content: string }[];
  chapters: readonly { id: string; title: string }[];
  parts: readonly { id: string; title: string }[];
  getSectionById(id: string): { type: string; title?: string } | null;
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");

function textOfHtml(html: string): string {
  const template = document.createElement("template");
  template.innerHTML = html;
  return template.content.textContent ?? "";
}

/** An excerpt around the first occurrence of the term (literal, any case), as safe HTML; null when none. */
export function buildPreview(html: string, term: string): string | null {
  if (html === "" || term === "") return null;
  const text = textOfHtml(html);
  const i = text.toLowerCase().indexOf(term.toLowerCase());
  if (i < 0) return null;
  const start = Math.max(0, i - 30);
  const end = Math.min(text.length, i + term.length + 60);
  return (
    (start > 0 ? "…" : "") +
    escapeHtml(text.slice(start, i)) +
    `<mark class="project-search-highlight">${escapeHtml(text.slice(i, i + term.length))}</mark>` +
    escapeHtml(text.slice(i + term.length, end)) +
    (end < text.length ? "…" : "")
  );
}

/** Chapter groups in the order they were first met, then the single section and part entries. */
export function buildResults(units: readonly MatchUnit[], src: ResultsSource, term: string): { groups: ResultGroup[]; singles: ResultEntry[] } {
  const groups: ResultGroup[] = [];
  const byChapter = new Map<string, ResultGroup>();
  const singles: ResultEntry[] = [];
  let offset = 0;
  const groupOf = (chapterId: string) => {
    let g = byChapter.get(chapterId);
    if (!g) {
      const title = src.chapters.find((c) => c.id === chapterId)?.title;
      g = { chapterId, chapterTitle: title || "Untitled Chapter", totalCount: 0, entries: [] };
      byChapter.set(chapterId, g);
      groups.push(g);
    }
    return g;
  };
  for (const u of units) {
    const matchOffset = offset;
    offset += u.count;
    if (u.contentType === "section") {
      const section = src.getSectionById(u.contentId);
      const title = section?.title || (section?.type ? getSectionLabel(section.type) : "") || "Section";
      singles.push({ ...u, matchOffset, title });
    } else if (u.contentType === "part") {
      const title = src.parts.find((p) => p.id === u.contentId)?.title || "Part";
      singles.push({ ...u, matchOffset, title });
    } else if (u.contentType === "chapter") {
      const g = groupOf(u.contentId);
      g.entries.push({ ...u, matchOffset, title: "Chapter metadata", isMetadata: true });
      g.totalCount += u.count;
    } else {
      const scene = src.scenes.find((s) => s.id === u.contentId);
      const chapterId = scene?.chapterId ?? u.chapterId;
      const entry: ResultEntry = { ...u, matchOffset, title: scene?.title || "Untitled Scene", preview: buildPreview(scene?.content ?? "", term), isMetadata: false };
      if (chapterId) {
        const g = groupOf(chapterId);
        g.entries.push(entry);
        g.totalCount += u.count;
      } else {
        singles.push(entry);
      }
    }
  }
  return { groups, singles };
}

/** "{t} results across {k} sections", singular where a count is 1. */
export function resultsHeading(total: number, sections: number): string {
  return `${total} ${total === 1 ? "result" : "results"} across ${sections} ${sections === 1 ? "section" : "sections"}`;
}
