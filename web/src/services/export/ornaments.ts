// The ornaments a book uses and their library with Base64 artwork, for the PDF request and the
// DOCX writer.
import { BUILTIN_ORNAMENTS, type OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { bytesToBase64 } from "../../platform/base64";
import { ornamentArtworkPath } from "../ornaments/svgOrnamentLoader";
import { isSafeRelativePath } from "../project/fileSystem";
import { exportIo } from "./exportIo";
import type { OrnamentData, OrnamentLibrary } from "./types";

type Styles = Record<string, { ornamentation?: Record<string, unknown> | null } | null | undefined>;

interface BookLike {
  chapters: { content?: string | null; ornamentOverrides?: Record<string, unknown> | null }[];
  frontMatter?: { content?: string | null }[];
  backMatter?: { content?: string | null }[];
}

const STYLE_KEYS = ["ornament", "ornamentAbove", "ornamentBelow", "ornamentLeft", "ornamentRight", "cornerOrnament"];
const OVERRIDE_KEYS = ["ornament", "ornamentAbove", "ornamentBelow", "ornamentLeft", "ornamentRight"];

/** `data-ornament-id` values written in double quotes, in order. */
export function contentOrnamentIds(html: string | null | undefined): string[] {
  return [...(html ?? "").matchAll(/data-ornament-id="([^"]*)"/g)].map((m) => m[1]!).filter(Boolean);
}

export function collectUsedOrnamentIds(styles: Styles, book: BookLike): Set<string> {
  const ids = new Set<string>();
  const add = (value: unknown) => {
    if (typeof value === "string" && value) ids.add(value);
  };
  for (const style of Object.values(styles)) for (const key of STYLE_KEYS) add(style?.ornamentation?.[key]);
  for (const entry of [...book.chapters, ...(book.frontMatter ?? []), ...(book.backMatter ?? [])]) {
    for (const id of contentOrnamentIds(entry.content)) add(id);
  }
  for (const chapter of book.chapters) {
    for (const target of ["chapter_title", "scene_break"]) {
      const override = chapter.ornamentOverrides?.[target] as Record<string, unknown> | null | undefined;
      if (override && typeof override === "object") for (const key of OVERRIDE_KEYS) add(override[key]);
    }
  }
  return ids;
}

/** Built-in ornaments first, then the project's own, which replace built-ins of the same id. */
export function ornamentLookup(customOrnaments: readonly OrnamentDefinition[]) {
  const lookup = new Map<string, OrnamentDefinition>();
  for (const ornament of BUILTIN_ORNAMENTS) lookup.set(ornament.id, ornament);
  for (const ornament of customOrnaments ?? []) lookup.set(ornament.id, ornament);
  return lookup;
}

const numberOrNull = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const spacingOrNull = (value: unknown) => (typeof value === "number" || (typeof value === "string" && value !== "") ? value : null);

/** The library of the given ornaments, the project's own included, with their artwork. */
export async function buildOrnamentLibrary(ids: Iterable<string>, customOrnaments: readonly OrnamentDefinition[]): Promise<OrnamentLibrary> {
  const lookup = ornamentLookup(customOrnaments);
  const io = exportIo();
  const library: OrnamentLibrary = {};
  for (const id of ids) {
    const ornament = lookup.get(id);
    if (!ornament) continue;
    const def = ornament as OrnamentDefinition & { defaultSpacingAbove?: unknown; defaultSpacingBelow?: unknown };
    const entry: OrnamentData = {
      type: ornament.type,
      value: ornament.type === "svg" ? (ornament.previewText ?? "") : (ornament.value ?? ""),
      previewText: ornament.previewText ?? "",
      defaultSize: numberOrNull(ornament.defaultSize) ?? 1,
      defaultSpacingAbove: spacingOrNull(def.defaultSpacingAbove),
      defaultSpacingBelow: spacingOrNull(def.defaultSpacingBelow),
    };
    try {
      const projectPath = io.projectPath();
      if (ornament.type === "image" && ornament.value && projectPath) {
        // Only files inside the project folder are read.
        if (!isSafeRelativePath(ornament.value)) throw new Error(`path leaves the project folder: ${ornament.value}`);
        const bytes = await io.readBinaryFile(projectPath, ornament.value);
        entry.imageData = bytesToBase64(bytes);
        const dot = ornament.value.lastIndexOf(".");
        entry.imageExt = dot >= 0 ? ornament.value.slice(dot + 1).toLowerCase() : "";
      } else if (ornament.type === "svg") {
        let svg = ornament.value || null;
        if (!svg) {
          const response = await fetch(ornamentArtworkPath(id));
          if (response.ok) svg = await response.text();
        }
        if (svg) {
          entry.imageData = bytesToBase64(new TextEncoder().encode(svg));
          entry.imageExt = "svg";
        }
      }
    } catch (error) {
      console.warn(`Failed to load artwork of ornament "${id}":`, error);
    }
    library[id] = entry;
  }
  return library;
}
