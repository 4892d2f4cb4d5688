// The EPUB 3 writer: a reflowable package (container, package document, navigation document,
// one XHTML file per section, part and chapter) styled by the book stylesheet of the "ebook"
// context, with ornaments, scene breaks and opening treatments rendered into the XHTML.
import JSZip from "jszip";
import { resolveOrnament, type OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import type { ResolvedStyle, StyleValue } from "@proselane/shared/models/styleDefinition.js";
import type { StyleOrnament } from "@proselane/shared/models/styleOrnamentRef.js";
import { getFontFallbackChain } from "@proselane/shared/models/styleFontCatalog.js";
import { isSafeRelativePath } from "../project/fileSystem";
import { isLazyLoadOrnament, loadOrnamentSvg } from "../ornaments/svgOrnamentLoader";
import { applyOpeningSceneToHtml, generateCornerOrnamentHtml, generateOrnamentHtml, generateStylesheet } from "./styleCss";
import { sortByOrder } from "./exportContent";
import { blobBytes, exportIo, lowerSlug } from "./exportIo";
import { contentOrnamentIds } from "./ornaments";
import { IMAGE_MEDIA_TYPES, contentImageSources, pictureName, readContentPicture, webpAsPng } from "./contentImages";
import { paragraphComparisonText } from "./pdf";
import { escapeXml, escapeXmlText, parseHtmlBody, serializeChildren } from "./xhtml";
import type { BookDesign, ChapterData, ExportOutcome, ExportPartInput, ExportRequest, ExportSectionInput } from "./types";

export const EPUB_ENTRY_DATE = new Date(Date.UTC(2000, 0, 1, 0, 0, 0));
const MODIFIED = "2000-01-01T00:00:00Z";

const SECTION_STYLE_TARGETS: Record<string, string> = {
  "half-title-page": "half_title_page",
  "title-page": "title_page",
  copyright: "copyright_page",
  dedication: "dedication",
  epigraph: "epigraph",
  foreword: "foreword",
  preface: "preface",
  introduction: "introduction",
  "table-of-contents": "table_of_contents",
  acknowledgments: "fm_acknowledgments",
  "also-by": "fm_also_by",
  appendix: "appendix",
  endnotes: "endnotes",
  glossary: "glossary",
  bibliography: "bibliography",
  index: "index",
  "about-author": "about_author",
  // Every other stored section type has a style of its own kind.
  appendices: "appendix",
  notes: "endnotes",
  "authors-note": "endnotes",
  afterword: "epilogue",
};

/** The style target that carries a section's corner ornament, or null. */
export function sectionStyleTarget(type: string, back: boolean): string | null {
  const target = Object.hasOwn(SECTION_STYLE_TARGETS, type) ? SECTION_STYLE_TARGETS[type]! : null;
  if (back && target === "fm_acknowledgments") return "bm_acknowledgments";
  if (back && target === "fm_also_by") return "bm_also_by";
  return target;
}

const HEADINGLESS = new Set(["copyright", "dedication", "epigraph"]);

type Group = Record<string, StyleValue | undefined>;
const str = (value: StyleValue | undefined): string => (value === null || value === undefined || value === false ? "" : String(value));
const num = (value: StyleValue | undefined): number | null => (typeof value === "number" && value !== 0 ? value : typeof value === "string" && value && Number(value) ? Number(value) : null);

interface OrnamentSet {
  above: string;
  below: string;
  left: string;
  right: string;
  horizontal: string;
  vertical: string;
  marginTop: string;
  marginBottom: string;
}

interface Renderer {
  customs: StyleOrnament[];
  assets: Record<string, string>;
  /** Copies of catalogue ornaments with their fetched artwork, by id. */
  artwork: Record<string, StyleOrnament>;
  /** Pictures of the text: their address in the content, and where the package holds them. */
  images: Map<string, string>;
}

/** The ornament to render for an id: the copy with fetched artwork when there is one. */
const ornamentOf = (r: Renderer, id: string): string | StyleOrnament => (Object.hasOwn(r.artwork, id) ? r.artwork[id]! : id);

function ornamentSet(o: Group, spacing: Group | null, r: Renderer): OrnamentSet {
  const render = (slot: "Above" | "Below" | "Left" | "Right") => {
    const id = str(o[`ornament${slot}`]);
    if (!id) return "";
    const size = num(o[`ornamentSize${slot}`]) ?? num(o.ornamentSize);
    const vertical = slot === "Above" || slot === "Below";
    const spacingValue = slot === "Above" ? str(o.ornamentSpacingBelow) : slot === "Below" ? str(o.ornamentSpacingAbove) : "";
    const horizontal = vertical ? null : str(o[`ornamentSpacing${slot}`]) || "0.75em";
    return generateOrnamentHtml(
      ornamentOf(r, id),
      size,
      spacingValue || null,
      r.customs,
      r.assets,
      horizontal,
      slot === "Above" ? "above" : slot === "Below" ? "below" : null,
      Boolean(o[`ornament${slot}FlipH`]),
      Boolean(o[`ornament${slot}FlipV`]),
    );
  };
  return {
    above: render("Above"),
    below: render("Below"),
    left: render("Left"),
    right: render("Right"),
    horizontal: str(o.ornamentHorizontalAlignment) || "center",
    vertical: str(o.ornamentVerticalAlignment) || "middle",
    marginTop: str(spacing?.marginTop) || "144pt",
    marginBottom: str(spacing?.marginBottom) || "36pt",
  };
}

function sceneBreakHtml(o: Group, spacing: Group, r: Renderer): string {
  let inner = generateOrnamentHtml(ornamentOf(r, str(o.ornament)) || null, num(o.ornamentSize) ?? 1, null, r.customs, r.assets, null, null, Boolean(o.ornamentFlipH), Boolean(o.ornamentFlipV));
  if (!inner) inner = '<div class="ornament" style="font-size: 0.75em; letter-spacing: 0.5em">***</div>';
  const align = str(o.ornamentHorizontalAlignment) || "center";
  return `<div class="scene-break" style="text-align: ${align}; margin-top: ${str(spacing.marginTop) || "12pt"}; margin-bottom: ${str(spacing.marginBottom) || "12pt"}">${inner}</div>`;
}

const FLEX_V: Record<string, string> = { top: "flex-start", middle: "center", bottom: "flex-end" };
const FLEX_H: Record<string, string> = { left: "flex-start", center: "center", right: "flex-end" };

function headingElement(set: OrnamentSet, h1: string): string {
  if (!set.left && !set.right) return h1;
  return `<div class="ornament-row" style="display: flex; align-items: ${FLEX_V[set.vertical] ?? "center"}; justify-content: ${FLEX_H[set.horizontal] ?? "center"}">${set.left}${h1}${set.right}</div>`;
}

const aroundOrnament = (set: OrnamentSet, html: string) =>
  html ? (set.horizontal !== "center" ? `<div style="text-align: ${set.horizontal}">${html}</div>` : `<div>${html}</div>`) : "";

function headingText(label: string, title: string, layout: string, separator: string, rawLabel: string): string {
  if (layout === "stacked" || !title) return label;
  if (!rawLabel) return title;
  return `${label}${separator ? separator : ""} ${title}`;
}

// ---- Content transforms --------------------------------------------------------------------

function replaceWithHtml(element: Element, html: string): void {
  const holder = element.ownerDocument.createElement("div");
  holder.innerHTML = html;
  element.replaceWith(...Array.from(holder.childNodes));
}

/** Content ornaments, font spans and block-quote attributions of a parsed body. */
function transformContent(body: HTMLElement, r: Renderer): void {
  for (const el of Array.from(body.querySelectorAll("div"))) {
    if (el.getAttribute("class") !== "ornament-block" || el.childNodes.length) continue;
    const id = el.getAttribute("data-ornament-id");
    if (!id) continue;
    const size = Number(el.getAttribute("data-ornament-size")) || 1;
    const html = generateOrnamentHtml(ornamentOf(r, id), size, null, r.customs, r.assets);
    if (html) replaceWithHtml(el, `<div class="content-ornament" style="text-align: center; margin: 1em 0">${html}</div>`);
    else el.remove();
  }
  for (const el of Array.from(body.querySelectorAll("span"))) {
    if (el.getAttribute("class") !== "ornament-inline" || el.childNodes.length) continue;
    const id = el.getAttribute("data-ornament-id");
    if (!id) continue;
    const size = Number(el.getAttribute("data-ornament-size")) || 1;
    const html = generateOrnamentHtml(ornamentOf(r, id), size, null, r.customs, r.assets);
    if (!html) {
      el.remove();
      continue;
    }
    const holder = body.ownerDocument.createElement("div");
    holder.innerHTML = html;
    const rendered = holder.firstElementChild;
    const span = body.ownerDocument.createElement("span");
    span.setAttribute("class", "ornament");
    const own = rendered?.getAttribute("style");
    span.setAttribute("style", own ? `color: inherit; ${own}` : "color: inherit");
    for (const child of Array.from(rendered?.childNodes ?? [])) span.appendChild(child);
    el.replaceWith(span);
  }
  for (const el of Array.from(body.querySelectorAll("span[data-font-family]"))) {
    const family = el.getAttribute("data-font-family") ?? "";
    const chain = getFontFallbackChain(family) ?? family;
    const style = el.getAttribute("style");
    el.setAttribute("style", style ? `${style}; font-family: ${chain}` : `font-family: ${chain}`);
  }
  // Pictures of the text point into the package; one that could not be read is left out.
  for (const img of Array.from(body.querySelectorAll("img"))) {
    const src = img.getAttribute("src") ?? "";
    if (Object.values(r.assets).includes(src)) continue;
    const href = r.images.get(src);
    if (!href) {
      img.remove();
      continue;
    }
    img.setAttribute("src", href);
    if (!img.hasAttribute("alt")) img.setAttribute("alt", "");
  }
  for (const quote of Array.from(body.querySelectorAll("blockquote"))) {
    if (quote.attributes.length) continue;
    const paragraphs = Array.from(quote.children).filter((c) => c.localName === "p");
    if (paragraphs.length < 2) continue;
    const last = paragraphs[paragraphs.length - 1]!;
    if (/^[\u2014\u2013]/.test((last.textContent ?? "").trim())) {
      const cls = last.getAttribute("class");
      last.setAttribute("class", cls ? `${cls} attribution` : "attribution");
    }
  }
}

/** Content HTML as XHTML, with scene breaks, ornaments, fonts and attributions. */
function contentXhtml(html: string, r: Renderer, sceneBreak: string | null): string {
  let source = html ?? "";
  // A function, so that "$" in an ornament's text is not read as a replacement pattern.
  if (sceneBreak !== null) source = source.replace(/<hr\b[^>]*>/gi, () => sceneBreak);
  const body = parseHtmlBody(source);
  transformContent(body, r);
  return serializeChildren(body);
}

// ---- Files -----------------------------------------------------------------------------

function xhtmlDocument(title: string, body: string, withStyles = true): string {
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n' +
    '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">\n<head>\n' +
    `<title>${escapeXmlText(title)}</title>\n` +
    (withStyles ? '<link rel="stylesheet" type="text/css" href="styles.css"/>\n' : "") +
    `</head>\n<body>\n${body}\n</body>\n</html>\n`
  );
}

/** The title page's extra paragraphs: those repeating neither the title nor the author line. */
function titlePageExtra(content: string, title: string, author: string | null): string {
  const t = title.toLowerCase().replace(/\s+/g, " ").trim();
  const a = (author ?? "").toLowerCase().replace(/\s+/g, " ").trim();
  const kept: string[] = [];
  for (const match of content.matchAll(/<p[\s\S]*?<\/p>/gi)) {
    const text = paragraphComparisonText(match[0]);
    if (!text || text === t || (a && (text === a || text === `by ${a}`)) || text === "by") continue;
    kept.push(match[0].replace(/\s+style\s*=\s*("[^"]*"|'[^']*')/gi, ""));
  }
  return kept.join("\n    ");
}

function titlePageHtml(request: ExportRequest, section: ExportSectionInput, front: boolean): string {
  const esc = escapeXmlText;
  let html = `<h1>${esc(request.title || section.label || "")}</h1>`;
  const subtitle = front ? request.subtitle : null;
  if (subtitle) html += `<div class="subtitle">${esc(subtitle)}</div>`;
  else {
    const extra = titlePageExtra(section.content ?? "", request.title, request.author ?? null);
    if (extra) html += `<div class="subtitle">${extra}</div>`;
  }
  if (request.author) html += `<p class="byline">by</p><p class="author">${esc(request.author)}</p>`;
  return html;
}

/**
 * The title of a file and of its table-of-contents entry. A heading the design shows without
 * label, number or title leaves none, and a package may have neither an empty title element
 * nor an empty entry: the place in the book stands in.
 */
const shownTitle = (title: string | null | undefined, place: string) => (title?.trim() ? title : place);

interface Entry {
  name: string;
  id: string;
  title: string;
  body: string;
}

/** The package's identifier: SHA-256 of the book's text, as a UUID-shaped hex string. */
async function contentIdentifier(
  request: ExportRequest,
  front: ExportSectionInput[],
  back: ExportSectionInput[],
): Promise<string> {
  const pieces: string[] = [request.title, request.author ?? ""];
  for (const c of request.chapters) pieces.push(c.title, c.content ?? "");
  for (const s of [...front, ...back]) pieces.push(s.label || s.type, s.content ?? "");
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(pieces.join("\u0000"))));
  const hex = Array.from(digest.subarray(0, 16), (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
}

const MEDIA_TYPES: Record<string, string> = { svg: "image/svg+xml", png: "image/png", webp: "image/webp" };
const mediaType = (ext: string) => MEDIA_TYPES[ext] ?? "image/jpeg";

/** Ornament ids the package renders, in the order their artwork is prepared. */
function collectIds(
  design: BookDesign,
  styles: Record<string, ResolvedStyle>,
  chapters: ChapterData[],
  front: ExportSectionInput[],
  back: ExportSectionInput[],
): string[] {
  const ids: string[] = [];
  const add = (value: unknown) => {
    if (typeof value === "string" && value && !ids.includes(value)) ids.push(value);
  };
  for (const target of ["part_title", "chapter_title"]) {
    const o = styles[target]!.ornamentation as Group;
    for (const key of ["ornamentAbove", "ornamentBelow", "ornamentLeft", "ornamentRight"]) add(o[key]);
  }
  add((styles.scene_break!.ornamentation as Group).ornament);
  for (const [list, isBack] of [[front, false], [back, true]] as const) {
    for (const s of list) {
      const target = sectionStyleTarget(s.type, isBack);
      if (target) add(design.resolve(target, "ebook").ornamentation.cornerOrnament);
    }
  }
  for (const c of chapters) {
    for (const target of ["chapter_title", "scene_break"]) {
      const o = c.ornamentOverrides?.[target] as Group | undefined;
      if (o && typeof o === "object") for (const key of ["ornamentAbove", "ornamentBelow", "ornamentLeft", "ornamentRight", "ornament"]) add(o[key]);
    }
    contentOrnamentIds(c.content).forEach(add);
  }
  for (const s of [...front, ...back]) contentOrnamentIds(s.content).forEach(add);
  return ids;
}

const yieldToEventLoop = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const merge = (base: Group, override: unknown): Group => {
  const out = { ...base };
  if (override && typeof override === "object") {
    for (const [key, value] of Object.entries(override as Group)) if (value !== undefined) out[key] = value;
  }
  return out;
};

/** The package of the book; what could not go into it is said in `warnings`, for the author. */
export async function generateEpub(request: ExportRequest, warnings: string[] = []): Promise<Blob> {
  const parts = sortByOrder(request.parts);
  let front = [...(request.frontMatter ?? [])];
  if (!front.some((s) => s.type === "title-page")) front.unshift({ type: "title-page", label: "Title Page", content: "", order: -1 });
  front = sortByOrder(front);
  const back = sortByOrder(request.backMatter ?? []);
  const chapters = request.chapters;

  const design = request.design;
  const styles: Record<string, ResolvedStyle> = {};
  for (const target of ["part_title", "chapter_title", "scene_break", "first_paragraph"]) styles[target] = design.resolve(target, "ebook");
  const openingScene = styles.first_paragraph!.openingScene;
  const customs: readonly OrnamentDefinition[] = design.customOrnaments ?? [];
  // The cover counts only while the project has a front cover saved for the EPUB, so a stale file is left out.
  const approvedCover = request.epubCover === true;
  const io = exportIo();
  const projectPath = io.projectPath();

  const zip = new JSZip();
  zip.file("mimetype", "application/epub+zip", { compression: "STORE", date: EPUB_ENTRY_DATE, createFolders: false });
  const r: Renderer = { customs: customs as unknown as StyleOrnament[], assets: {}, artwork: {}, images: new Map() };
  const imageItems: string[] = [];

  for (const id of collectIds(design, styles, chapters, front, back)) {
    const custom = customs.find((o) => o.id === id);
    if (custom?.type === "image" && custom.value && projectPath) {
      try {
        if (!isSafeRelativePath(custom.value)) throw new Error(`path leaves the project folder: ${custom.value}`);
        const bytes = await io.readBinaryFile(projectPath, custom.value);
        const dot = custom.value.lastIndexOf(".");
        const ext = dot >= 0 ? custom.value.slice(dot + 1).toLowerCase() : "";
        zip.file(`OEBPS/images/${id}.${ext}`, bytes, { binary: true, date: EPUB_ENTRY_DATE, createFolders: false });
        r.assets[id] = `images/${id}.${ext}`;
        imageItems.push(`<item id="img-${escapeXml(id)}" href="${escapeXml(r.assets[id]!)}" media-type="${mediaType(ext)}"/>`);
      } catch (error) {
        console.warn(`Failed to embed ornament image ${id}:`, error);
        warnings.push(`The ornament \u201c${custom.name}\u201d could not be read from the project, so the EPUB shows no picture for it.`);
      }
    }
    // Catalogue entries are frozen: the fetched artwork goes into a copy the package renders with.
    const ornament = resolveOrnament(id, customs);
    if (ornament && isLazyLoadOrnament(ornament)) {
      const svg = await loadOrnamentSvg(ornament);
      if (svg) r.artwork[id] = { ...ornament, value: svg } as StyleOrnament;
    }
  }

  const sources: string[] = [];
  for (const entry of [...chapters, ...front, ...back])
    for (const src of contentImageSources(entry.content)) if (!sources.includes(src)) sources.push(src);
  for (const src of sources) {
    const picture = await readContentPicture(src, projectPath, io.readBinaryFile);
    if (!picture.ok) {
      warnings.push(`The picture ${pictureName(src)} is not in the EPUB: ${picture.why}.`);
      continue;
    }
    let { bytes, ext } = picture as { bytes: Uint8Array | null; ext: string | null };
    // WebP is no core image type of EPUB 3.2 readers.
    if (ext === "webp") {
      bytes = await webpAsPng(bytes!);
      ext = bytes ? "png" : null;
    }
    if (!ext || !bytes) {
      warnings.push(`The picture ${pictureName(src)} is not in the EPUB: it could not be turned from WebP into PNG, which every reading system shows.`);
      continue;
    }
    const n = r.images.size + 1;
    const href = `images/content-${n}.${ext}`;
    zip.file(`OEBPS/${href}`, bytes, { binary: true, date: EPUB_ENTRY_DATE, createFolders: false });
    r.images.set(src, href);
    imageItems.push(`<item id="content-img-${n}" href="${href}" media-type="${IMAGE_MEDIA_TYPES[ext]}"/>`);
  }

  const partSet = ornamentSet(styles.part_title!.ornamentation as Group, null, r);
  const chapterOrnamentation = styles.chapter_title!.ornamentation as Group;
  const chapterSpacing = styles.chapter_title!.spacing as Group;
  const chapterSet = ornamentSet(chapterOrnamentation, chapterSpacing, r);
  const breakOrnamentation = styles.scene_break!.ornamentation as Group;
  const breakSpacing = styles.scene_break!.spacing as Group;
  const defaultBreak = sceneBreakHtml(breakOrnamentation, breakSpacing, r);

  let hasCover = false;
  if (approvedCover && projectPath) {
    try {
      if (await io.fileExists(projectPath, "assets/covers/final-cover.png")) {
        const bytes = await io.readBinaryFile(projectPath, "assets/covers/final-cover.png");
        zip.file("OEBPS/images/cover.png", bytes, { binary: true, date: EPUB_ENTRY_DATE, createFolders: false });
        zip.file(
          "OEBPS/cover.xhtml",
          '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<title>Cover</title>\n</head>\n' +
            '<body style="margin:0;padding:0;text-align:center">\n<img src="images/cover.png" alt="Cover" style="max-width:100%;max-height:100%"/>\n</body>\n</html>\n',
          { date: EPUB_ENTRY_DATE, createFolders: false },
        );
        hasCover = true;
      }
    } catch (error) {
      console.warn("Failed to embed cover image:", error);
    }
  }

  const identifier = await contentIdentifier(request, front, back);
  const showParts = parts.length >= 2;
  const total = front.length + chapters.length + back.length;
  let count = 0;
  const progress = (label: string) => request.onProgress?.(++count, total, label);

  const sectionEntry = (s: ExportSectionInput, index: number, isBack: boolean): Entry => {
    const prefix = isBack ? "back" : "front";
    const label = s.label ?? "";
    let heading = "";
    let content = "";
    if (s.type === "title-page") heading = titlePageHtml(request, s, !isBack);
    else {
      if (s.type === "half-title-page") heading = `<h1>${escapeXmlText(request.title || label)}</h1>`;
      else if (!HEADINGLESS.has(s.type)) heading = `<h1>${escapeXmlText(label)}</h1>`;
      content = s.content ?? "";
    }
    const target = sectionStyleTarget(s.type, isBack);
    let corners = "";
    if (target) {
      const o = design.resolve(target, "ebook").ornamentation;
      if (o.cornerOrnament) corners = generateCornerOrnamentHtml(ornamentOf(r, str(o.cornerOrnament)), num(o.cornerOrnamentSize), r.customs, r.assets);
    }
    const cls = `${isBack ? "back-matter" : "front-matter"} ${s.type.replace(/\s+/g, "-")}`;
    const style = corners ? ' style="position: relative; min-height: 100vh; box-sizing: border-box"' : "";
    const body = contentXhtml(`<div class="${cls}"${style}>${corners}${heading}${content}</div>`, r, null);
    return { name: `${prefix}-${index + 1}.xhtml`, id: `${prefix}-${index + 1}`, title: label, body };
  };

  const partEntry = (p: ExportPartInput, index: number): Entry => {
    const rawLabel = p.headingLabel ?? "";
    const label = rawLabel || p.title;
    const title = p.headingTitle ?? "";
    const layout = p.headingLayout || "stacked";
    const text = headingText(label, title, layout, p.headingSeparator ?? "", rawLabel);
    const h1 = headingElement(partSet, `<h1>${escapeXmlText(text)}</h1>`);
    const stacked =
      layout === "stacked" && title && !/^part\s+\S+$/i.test(title.trim())
        ? `<div class="stacked-part-title${partSet.below ? " has-below-ornament" : ""}">${escapeXmlText(title)}</div>`
        : "";
    const body = contentXhtml(`<div class="part-title">${aroundOrnament(partSet, partSet.above)}${h1}${stacked}${aroundOrnament(partSet, partSet.below)}</div>`, r, null);
    return { name: `part-${index + 1}.xhtml`, id: `part-${index + 1}`, title: shownTitle(p.title || text, `Part ${index + 1}`), body };
  };

  const chapterEntry = (c: ChapterData, index: number): Entry => {
    const overrides = c.ornamentOverrides as Record<string, unknown> | null | undefined;
    const set = overrides?.chapter_title ? ornamentSet(merge(chapterOrnamentation, overrides.chapter_title), chapterSpacing, r) : chapterSet;
    const breakHtml = overrides?.scene_break ? sceneBreakHtml(merge(breakOrnamentation, overrides.scene_break), breakSpacing, r) : defaultBreak;
    const opened = applyOpeningSceneToHtml(c.content ?? "", openingScene);
    const content = contentXhtml(opened, r, breakHtml);
    const rawLabel = c.headingLabel ?? "";
    const label = rawLabel || c.title;
    const title = c.headingTitle ?? "";
    const layout = c.headingLayout || "stacked";
    const titlePageMode = c.headingTitlePage === "verso" || c.headingTitlePage === "recto" || (c.headingTitlePage as unknown) === true;
    const text = headingText(label, title, layout, c.headingSeparator ?? "", rawLabel);
    const inline = layout !== "stacked" && title ? ' class="inline-heading"' : "";
    const h1 = headingElement(set, `<h1${inline}>${escapeXmlText(text)}</h1>`);
    const alignStyle = set.horizontal !== "center" ? ` style="text-align: ${set.horizontal}"` : "";
    const stacked =
      layout === "stacked" && title
        ? `<p class="stacked-heading-title${set.below ? " has-below-ornament" : ""}"${alignStyle}>${escapeXmlText(title)}</p>`
        : "";
    const headingStyle = `margin-top: ${set.marginTop}; margin-bottom: ${set.marginBottom}${titlePageMode ? "; page-break-after: always" : ""}`;
    const heading = `<div class="chapter-heading${titlePageMode ? " title-page-mode" : ""}" style="${headingStyle}">${aroundOrnament(set, set.above)}${h1}${stacked}${aroundOrnament(set, set.below)}</div>`;
    let subtitle = "";
    if (c.subtitle) {
      const styles = [set.horizontal !== "center" ? `text-align: ${set.horizontal}` : "", titlePageMode ? "page-break-after: always" : ""].filter(Boolean);
      subtitle = `<div class="chapter-subtitle"${styles.length ? ` style="${styles.join("; ")}"` : ""}>${escapeXmlText(c.subtitle)}</div>`;
    }
    const headingXhtml = contentXhtml(heading + subtitle, r, null);
    return { name: `chapter-${index + 1}.xhtml`, id: `chapter-${index + 1}`, title: shownTitle(c.title, `Chapter ${index + 1}`), body: headingXhtml + content };
  };

  const frontEntries: Entry[] = [];
  for (const [i, s] of front.entries()) {
    progress(s.label ?? "");
    frontEntries.push(sectionEntry(s, i, false));
  }
  const partEntries = showParts ? parts.map(partEntry) : [];
  const chapterEntries: Entry[] = [];
  for (const [i, c] of chapters.entries()) {
    progress(c.title);
    chapterEntries.push(chapterEntry(c, i));
    if ((i + 1) % 5 === 0) await yieldToEventLoop();
  }
  const backEntries: Entry[] = [];
  for (const [i, s] of back.entries()) {
    progress(s.label ?? "");
    backEntries.push(sectionEntry(s, i, true));
  }

  // Reading order: with parts, each part page followed by its own chapters.
  const chapterOrder: { part?: Entry; chapters: Entry[] }[] = [];
  if (showParts) {
    parts.forEach((p, pi) => {
      chapterOrder.push({ part: partEntries[pi], chapters: chapterEntries.filter((_e, ci) => chapters[ci]!.partId === p.id) });
    });
    // Chapters outside every listed part are read after the parts rather than dropped.
    const loose = chapterEntries.filter((_e, ci) => !parts.some((p) => p.id === chapters[ci]!.partId));
    if (loose.length) chapterOrder.push({ chapters: loose });
  } else chapterOrder.push({ chapters: chapterEntries });

  const allEntries = [...frontEntries, ...partEntries, ...chapterEntries, ...backEntries];
  // A content document that draws inline SVG must say so in its manifest item.
  const hasSvg = (e: Entry) => /<svg\b/.test(e.body);
  const manifest = [
    '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
    '<item id="styles" href="styles.css" media-type="text/css"/>',
    ...(hasCover
      ? [
          '<item id="cover-image" href="images/cover.png" media-type="image/png" properties="cover-image"/>',
          '<item id="cover-page" href="cover.xhtml" media-type="application/xhtml+xml"/>',
        ]
      : []),
    ...allEntries.map((e) => `<item id="${e.id}" href="${e.name}" media-type="application/xhtml+xml"${hasSvg(e) ? ' properties="svg"' : ""}/>`),
    ...imageItems,
  ];
  const spine = [
    ...(hasCover ? ['<itemref idref="cover-page"/>'] : []),
    ...frontEntries.map((e) => `<itemref idref="${e.id}"/>`),
    ...chapterOrder.flatMap((g) => [...(g.part ? [g.part] : []), ...g.chapters].map((e) => `<itemref idref="${e.id}"/>`)),
    ...backEntries.map((e) => `<itemref idref="${e.id}"/>`),
  ];

  const author = request.author ? request.author : null;
  const metadata = [
    `<dc:identifier id="pub-id">urn:uuid:${identifier}</dc:identifier>`,
    `<dc:title>${escapeXml(request.title)}</dc:title>`,
    `<dc:creator id="creator">${escapeXml(author ?? "Unknown Author")}</dc:creator>`,
    '<meta refines="#creator" property="role" scheme="marc:relators">aut</meta>',
    "<dc:language>en</dc:language>",
    `<meta property="dcterms:modified">${MODIFIED}</meta>`,
  ];
  const words = (author ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) metadata.push(`<meta refines="#creator" property="file-as">${escapeXml(`${words[words.length - 1]}, ${words.slice(0, -1).join(" ")}`)}</meta>`);
  metadata.push("<dc:publisher>Proselane</dc:publisher>");
  const now = new Date();
  if (author) metadata.push(`<dc:rights>${escapeXml(`Copyright \u00A9 ${now.getFullYear()} ${author}`)}</dc:rights>`);
  metadata.push(`<dc:date>${now.toISOString().slice(0, 10)}</dc:date>`);
  if (hasCover) metadata.push('<meta name="cover" content="cover-image"/>');

  const opf =
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="pub-id">\n' +
    `<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">\n${metadata.join("\n")}\n</metadata>\n` +
    `<manifest>\n${manifest.join("\n")}\n</manifest>\n` +
    `<spine>\n${spine.join("\n")}\n</spine>\n</package>\n`;

  const navItems: string[] = [];
  const link = (e: Entry, text: string) => `<a href="${e.name}">${escapeXmlText(text)}</a>`;
  front.forEach((s, i) => {
    if (s.type !== "title-page") navItems.push(`<li>${link(frontEntries[i]!, s.label ?? "")}</li>`);
  });
  for (const g of chapterOrder) {
    const items = g.chapters.map((e) => `<li>${link(e, e.title)}</li>`);
    if (g.part) navItems.push(`<li>${link(g.part, g.part.title)}${items.length ? `<ol>${items.join("")}</ol>` : ""}</li>`);
    else navItems.push(...items);
  }
  back.forEach((s, i) => navItems.push(`<li>${link(backEntries[i]!, s.label ?? "")}</li>`));
  // A table of contents may not be an empty list: a book of nothing but its title page lists that.
  const nav = xhtmlDocument(
    `${request.title} - Table of Contents`,
    `<nav epub:type="toc">\n<h1>Table of Contents</h1>\n<ol>\n${navItems.length ? navItems.join("\n") : `<li>${link(frontEntries[0]!, front[0]!.label ?? "Title Page")}</li>`}\n</ol>\n</nav>`,
  );

  const add = (name: string, text: string) => zip.file(name, text, { date: EPUB_ENTRY_DATE, createFolders: false });
  add(
    "META-INF/container.xml",
    '<?xml version="1.0" encoding="UTF-8"?>\n<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">\n' +
      '<rootfiles>\n<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>\n</rootfiles>\n</container>\n',
  );
  add("OEBPS/content.opf", opf);
  add("OEBPS/nav.xhtml", nav);
  add("OEBPS/styles.css", generateStylesheet(design, "ebook"));
  for (const e of allEntries) add(`OEBPS/${e.name}`, xhtmlDocument(e.title, e.body));

  return zip.generateAsync({
    type: "blob",
    mimeType: "application/epub+zip",
    compression: "DEFLATE",
    compressionOptions: { level: 9 },
  });
}

/** Builds the package, asks where to save it and writes it; null when the dialog was cancelled. */
export async function downloadEpub(request: ExportRequest): Promise<ExportOutcome | null> {
  const warnings: string[] = [];
  const blob = await generateEpub(request, warnings);
  const io = exportIo();
  const path = await io.saveDialog({ defaultPath: `${lowerSlug(request.title)}.epub`, filters: [{ name: "EPUB", extensions: ["epub"] }] });
  if (!path) return null;
  await io.writeAbsoluteBinary(path, await blobBytes(blob));
  return { path, warnings: [...new Set(warnings)] };
}
