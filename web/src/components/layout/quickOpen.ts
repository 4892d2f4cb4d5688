import type { Chapter, Part, Scene, Section } from "../../stores/editorStore";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import { scenesOf } from "../../services/project/manuscript";
import { getSectionLabel } from "../../services/project/sceneFiles";
import { chapterRowLabel, partHeaderLabel, sceneRowLabel } from "../sidebar/treeModel";

export type QuickOpenType = "chapter" | "scene" | "section" | "character" | "location";

export interface QuickOpenItem {
  id: string;
  type: QuickOpenType;
  label: string;
  detail: string;
  category?: "front" | "back";
  chapterId?: string;
}

/** The number the tree gives each part: parts count in the order their chapters come, empty parts last. */
function partNumbers(parts: Part[], chapters: Chapter[]): Map<string, number> {
  const numbers = new Map<string, number>();
  const ordered = [...chapters.map((c) => c.partId), ...parts.map((p) => p.id)];
  for (const id of ordered) if (id && parts.some((p) => p.id === id) && !numbers.has(id)) numbers.set(id, numbers.size + 1);
  return numbers;
}

/** The items of the go-to box, with the labels and numbers the manuscript tree shows. */
export function buildQuickOpenItems(input: {
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  frontMatter: Section[];
  backMatter: Section[];
  characters: { id: string; name: string; role?: string }[];
  locations: { id: string; name: string; type?: string }[];
  labels: StructuralLabels;
}): QuickOpenItem[] {
  const { labels } = input;
  const parts = input.parts ?? [];
  // As in the tree, parts show only when there is more than one.
  const numbers = parts.length > 1 ? partNumbers(parts, input.chapters) : new Map<string, number>();
  const chapterLabels = new Map(input.chapters.map((c) => [c.id, chapterRowLabel(c, input.chapters, labels)]));
  const sceneItems = input.chapters.flatMap((c) =>
    scenesOf(input.scenes, c.id).map((s, i): QuickOpenItem => ({
      id: s.id,
      type: "scene",
      label: sceneRowLabel(s, i + 1, labels),
      detail: chapterLabels.get(c.id)!,
      chapterId: c.id,
    })),
  );
  // Scenes outside every chapter keep their own title.
  const chapterIds = new Set(input.chapters.map((c) => c.id));
  const loose = input.scenes
    .filter((s) => !s.chapterId || !chapterIds.has(s.chapterId))
    .map((s): QuickOpenItem => ({ id: s.id, type: "scene", label: s.title || "Untitled Scene", detail: "Untitled Chapter", chapterId: s.chapterId ?? undefined }));
  const section = (category: "front" | "back") => (s: Section): QuickOpenItem => ({
    id: s.id,
    type: "section",
    label: getSectionLabel(s.type) || s.type || (category === "front" ? "Front Matter" : "Back Matter"),
    detail: category === "front" ? "Front Matter" : "Back Matter",
    category,
  });
  return [
    ...input.chapters.map((c): QuickOpenItem => {
      const part = c.partId ? parts.find((p) => p.id === c.partId) : undefined;
      const n = part ? numbers.get(part.id) : undefined;
      const where = part && n ? `${partHeaderLabel(part, n, labels)} → ` : "";
      return { id: c.id, type: "chapter", label: chapterLabels.get(c.id)!, detail: `${where}${labels.chapter}` };
    }),
    ...sceneItems,
    ...loose,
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
