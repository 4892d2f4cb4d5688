import type { Chapter, Part, Scene, Section } from "../../stores/editorStore";

export type QuickOpenType = "chapter" | "scene" | "section" | "character" | "location";

export interface QuickOpenItem {
  id: string;
  type: QuickOpenType;
  label: string;
  detail: string;
  category?: "front" | "back";
  chapterId?: string;
}

export function buildQuickOpenItems(input: {
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  frontMatter: Section[];
  backMatter: Section[];
  characters: { id: string; name: string; role?: string }[];
  locations: { id: string; name: string; type?: string }[];
}): QuickOpenItem[] {
  const chapterTitle = (id: string | null) => input.chapters.find((c) => c.id === id)?.title || "Untitled Chapter";
  const section = (category: "front" | "back") => (s: Section): QuickOpenItem => ({
    id: s.id,
    type: "section",
    label: s.type || (category === "front" ? "Front Matter" : "Back Matter"),
    detail: category === "front" ? "Front Matter" : "Back Matter",
    category,
  });
  return [
    ...input.chapters.map((c): QuickOpenItem => {
      const part = c.partId ? input.parts.find((p) => p.id === c.partId) : undefined;
      return { id: c.id, type: "chapter", label: c.title || "Untitled Chapter", detail: `${part ? `${part.title} → ` : ""}Chapter` };
    }),
    ...input.scenes.map((s): QuickOpenItem => ({ id: s.id, type: "scene", label: s.title || "Untitled Scene", detail: chapterTitle(s.chapterId), chapterId: s.chapterId ?? undefined })),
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
