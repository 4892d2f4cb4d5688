import type { Chapter, Part, Scene, Section } from "../../stores/editorStore";
import { scenesOf } from "../../services/project/manuscript";
import { getSectionLabel } from "../../services/project/sceneFiles";

export type QuickOpenType = "chapter" | "scene" | "section" | "character" | "location";

export interface QuickOpenItem {
  id: string;
  type: QuickOpenType;
  label: string;
  detail: string;
  category?: "front" | "back";
  chapterId?: string;
}

/** The items of the go-to box: each record by its own title, with where it sits as the detail. */
export function buildQuickOpenItems(input: {
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  frontMatter: Section[];
  backMatter: Section[];
  characters: { id: string; name: string; role?: string }[];
  locations: { id: string; name: string; type?: string }[];
}): QuickOpenItem[] {
  const parts = input.parts ?? [];
  // Chapter by chapter, then the scenes outside every chapter.
  const chapterIds = new Set(input.chapters.map((c) => c.id));
  const scenesInOrder = [
    ...input.chapters.flatMap((c) => scenesOf(input.scenes, c.id)),
    ...input.scenes.filter((s) => !s.chapterId || !chapterIds.has(s.chapterId)),
  ];
  const chapterTitle = (id: string | null | undefined) => input.chapters.find((c) => c.id === id)?.title || "Untitled Chapter";
  const section = (category: "front" | "back") => (s: Section): QuickOpenItem => {
    const matter = category === "front" ? "Front Matter" : "Back Matter";
    const title = (s as Section & { title?: string }).title;
    return { id: s.id, type: "section", label: title || (s.type ? getSectionLabel(s.type) : "") || matter, detail: matter, category };
  };
  return [
    ...input.chapters.map((c): QuickOpenItem => {
      const part = c.partId ? parts.find((p) => p.id === c.partId) : undefined;
      const where = part?.title ? `${part.title} → ` : "";
      return { id: c.id, type: "chapter", label: c.title || "Untitled Chapter", detail: `${where}Chapter` };
    }),
    ...scenesInOrder.map((s): QuickOpenItem => ({
      id: s.id,
      type: "scene",
      label: s.title || "Untitled Scene",
      detail: chapterTitle(s.chapterId),
      chapterId: s.chapterId ?? undefined,
    })),
    ...input.frontMatter.map(section("front")),
    ...input.backMatter.map(section("back")),
    ...input.characters.map((c): QuickOpenItem => ({ id: c.id, type: "character", label: c.name || "Unnamed Character", detail: c.role || "Character" })),
    ...input.locations.map((l): QuickOpenItem => ({ id: l.id, type: "location", label: l.name || "Unnamed Location", detail: l.type || "Location" })),
  ];
}

/** Items whose label, detail and type hold every term of the query; at most 50. */
export function filterQuickOpen(items: QuickOpenItem[], query: string): QuickOpenItem[] {
  const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
  const kept = terms.length === 0 ? items : items.filter((item) => {
    const text = `${item.label} ${item.detail} ${item.type}`.toLowerCase();
    return terms.every((term) => text.includes(term));
  });
  return kept.slice(0, 50);
}
