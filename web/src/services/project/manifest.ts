// project.json ⇄ editor state: the manifest built for a save and the fields handed to the
// editor store when a project is read.
import type { ContinuityVerificationRecord, InsightsSummaries, ProjectVoiceMetadata } from "../analysis/records";
import { MARKETING_FIELDS, type MarketingRecords } from "../marketing/records";
import type { HeaderField, ProjectLoadData, ProjectState } from "./projectState";

import {
  type BodyEntry,
  type ChapterEntry,
  DEFAULT_AUTO_BACKUP,
  PROJECT_FORMAT_VERSION,
  type PartEntry,
  type ProjectJson,
  type ProjectSettings,
  type SceneEntry,
  type SectionEntry,
  chapterFolderName,
  isoNow,
  sceneFileName,
  sectionFileName,
  serializeProjectJson,
  slugify,
} from "./format";
import { type KeptFields, keptFieldsOf, withKeptFields } from "./keptFields";
import type { ChapterRecord, PartRecord, SceneRecord, SectionRecord } from "./manuscript";
import { byOrder } from "./manuscript";

/** Settings that live in other stores, read when the manifest is built. */
export interface ManifestExtras {
  activeTemplateId?: string | null;
  styleOverrides?: Record<string, unknown> | null;
  notebookFolders?: unknown[] | null;
  plotGrid?: { plotlines: unknown[]; beats: Record<string, unknown> } | null;
  writingGoals?: unknown;
  customOrnaments?: unknown[] | null;
  /** The fields of project.json read that this program does not write, kept in their places. */
  kept?: KeptManifestFields;
}

/** Fields of project.json, of its settings and of their "ai" member that this program does not write. */
export interface KeptManifestFields {
  top: KeptFields;
  settings: KeptFields;
  ai: KeptFields;
}

// The keys the manifest's writer writes, at each level; every other key read is kept.
const TOP_KEYS = new Set(["id", "title", "subtitle", "author", "genre", "modified", "version", "settings", "structure"]);
const SETTINGS_KEYS = new Set([
  "ai", "spellCheckEnabled", "continuousScrollEnabled", "sceneMarkersEnabled", "trimSize", "facingPages", "sceneHeaderOrder",
  "sceneHeaderVisibility", "showSceneNumbers", "sidebarWidth", "sidebarCollapsed", "collapsedPartIds", "expandedNavGroup",
  "typewriterScrolling", "focusHighlight", "activeView", "activeChapterId", "activeSceneId", "labels", "activeTemplateId",
  "styleOverrides", "customOrnaments", "notebookFolders", "plotGrid", "writingGoals", "autoBackup", "cloudSync",
  "cloudSyncWarningSnoozed",
]);
const AI_KEYS = new Set<string>([
  "mode", "voice", "insightsSummaries", "continuityVerification", "skipCostConfirm", "proofreadDisabledCategories", "epubCoverSaved",
  ...MARKETING_FIELDS,
]);

export const noKeptManifestFields = (): KeptManifestFields => ({ top: [], settings: [], ai: [] });

/** What a save keeps of a project.json it did not write. */
export function keptManifestFields(project: unknown): KeptManifestFields {
  const settings = isObject(project) ? project.settings : undefined;
  return {
    top: keptFieldsOf(project, TOP_KEYS),
    settings: keptFieldsOf(settings, SETTINGS_KEYS),
    ai: keptFieldsOf(isObject(settings) ? settings.ai : undefined, AI_KEYS),
  };
}

/** An entry of the manifest on disk as it was read, and its position in its list. */
export interface KeptEntry<T> {
  entry: T;
  index: number;
}

/**
 * Entries that were not loaded (files that could not be read, entries that are damaged or name
 * a folder that is missing or refused): kept as read and written back, so a save never drops them.
 */
export interface UnreadEntries {
  /** By chapter identifier: the scene entries and their positions in `children`. */
  scenes: Map<string, KeptEntry<SceneEntry>[]>;
  frontMatter: KeptEntry<SectionEntry>[];
  backMatter: KeptEntry<SectionEntry>[];
  /** Entries of `structure.body` itself. */
  body: KeptEntry<BodyEntry>[];
  /** By part identifier: the entries of the part's `children`. */
  partChildren: Map<string, KeptEntry<ChapterEntry>[]>;
}

export const noUnreadEntries = (): UnreadEntries => ({ scenes: new Map(), frontMatter: [], backMatter: [], body: [], partChildren: new Map() });

type ManifestState = Pick<
  ProjectState,
  | "projectId" | "projectTitle" | "projectSubtitle" | "projectAuthor" | "projectGenre" | "parts" | "chapters" | "scenes"
  | "frontMatter" | "backMatter" | "aiMode" | "projectVoiceMetadata" | "projectInsightsSummaries"
  | "projectContinuityVerification" | "skipAnalysisCostConfirm" | "proofreadDisabledCategories" | "epubCoverSaved"
  | "spellCheckEnabled" | "continuousScrollEnabled" | "sceneMarkersEnabled" | "trimSize" | "facingPages"
  | "sceneHeaderOrder" | "sceneHeaderVisibility" | "showSceneNumbers" | "sidebarWidth" | "sidebarCollapsed"
  | "collapsedPartIds" | "expandedNavGroup" | "typewriterScrolling" | "focusHighlight" | "activeView"
  | "activeChapterId" | "activeSceneId" | "projectLabels" | "autoBackup" | "cloudSync"
  | "cloudSyncWarningSnoozed" | (typeof MARKETING_FIELDS)[number]
>;

const isSet = (v: unknown): boolean =>
  !(v === undefined || v === null || v === "" || v === 0 || v === false || (Array.isArray(v) && v.length === 0));

function withInserted<T>(list: T[], extra: KeptEntry<T>[] | undefined): T[] {
  if (!extra || extra.length === 0) return list;
  const out = [...list];
  for (const { entry, index } of [...extra].sort((a, b) => a.index - b.index)) out.splice(Math.min(index, out.length), 0, entry);
  return out;
}

function chapterEntry(chapter: ChapterRecord, scenes: SceneRecord[], unread: UnreadEntries): ChapterEntry {
  const seen = new Set<string>();
  const children: SceneEntry[] = [];
  for (const scene of scenes.filter((s) => s.chapterId === chapter.id).sort(byOrder)) {
    if (seen.has(scene.id)) continue;
    seen.add(scene.id);
    children.push({ type: "scene", id: scene.id, file: scene._filename ?? sceneFileName(scene.order, scene.title) });
  }
  return {
    type: "chapter",
    id: chapter.id,
    dir: chapter._dirname ?? chapterFolderName(chapter.title, chapter.chapterType, new Set()),
    children: withInserted(children, unread.scenes.get(chapter.id)),
  };
}

function partEntry(part: PartRecord, children: ChapterEntry[], unread: UnreadEntries): PartEntry {
  const all = withInserted(children, unread.partChildren.get(part.id));
  return { type: "part", id: part.id, title: part.title, createdAt: part.createdAt, modifiedAt: part.modifiedAt, children: all };
}

/** The body of the manifest: parts at the place of their first chapter, empty parts last. */
export function buildBody(parts: PartRecord[], chapters: ChapterRecord[], scenes: SceneRecord[], unread = noUnreadEntries()): BodyEntry[] {
  const body: BodyEntry[] = [];
  if (parts.length === 0) {
    for (const chapter of chapters) body.push(chapterEntry(chapter, scenes, unread));
  } else {
    const placed = new Set<string>();
    for (const chapter of chapters) {
      const part = chapter.partId ? parts.find((p) => p.id === chapter.partId) : undefined;
      if (!part) body.push(chapterEntry(chapter, scenes, unread));
      else if (!placed.has(part.id)) {
        placed.add(part.id);
        const own = chapters.filter((c) => c.partId === part.id).map((c) => chapterEntry(c, scenes, unread));
        body.push(partEntry(part, own, unread));
      }
    }
    for (const part of parts) if (!placed.has(part.id)) body.push(partEntry(part, [], unread));
  }
  // Kept entries of a part that is gone stay in the body.
  for (const [id, kept] of unread.partChildren) if (!parts.some((p) => p.id === id)) body.push(...kept.map((k) => k.entry));
  const out = withInserted(body, unread.body);
  const unassigned = scenes.filter((s) => s.chapterId === null).sort(byOrder);
  if (unassigned.length > 0) {
    out.push({
      type: "_unassigned",
      children: unassigned.map((s) => ({ type: "scene", id: s.id, file: s._filename ?? `${slugify(s.title) || "untitled"}.md` })),
    });
  }
  return out;
}

export const sectionEntries = (sections: SectionRecord[], unread: KeptEntry<SectionEntry>[] = []): SectionEntry[] =>
  withInserted(
    [...sections].sort(byOrder).map((s) => ({ type: s.type, id: s.id, file: s._filename ?? sectionFileName(s.order, s.type) })),
    unread,
  );

function aiSettings(s: ManifestState, kept: KeptFields | undefined): NonNullable<ProjectSettings["ai"]> {
  const ai: Record<string, unknown> = { mode: s.aiMode || "passive" };
  const put = (key: string, value: unknown, when = isSet(value)) => {
    if (when) ai[key] = value;
  };
  put("voice", s.projectVoiceMetadata);
  put("insightsSummaries", s.projectInsightsSummaries);
  put("continuityVerification", s.projectContinuityVerification);
  put("skipCostConfirm", true, s.skipAnalysisCostConfirm === true);
  put("proofreadDisabledCategories", s.proofreadDisabledCategories);
  put("blurbs", s.blurbs);
  put("blurbAnalysis", s.blurbAnalysis);
  put("coverBrief", s.coverBrief);
  put("coverConcepts", s.coverConcepts);
  put("approvedCoverId", s.approvedCoverId);
  put("coverOverlaySettings", s.coverOverlaySettings);
  put("epubCoverSaved", true, s.epubCoverSaved === true);
  for (const key of ["backCoverOverlaySettings", "backCoverBackground", "backCoverImage", "spineOverlaySettings", "spineBackground", "spineDimensions"] as const)
    put(key, s[key]);
  return withKeptFields(ai, kept) as NonNullable<ProjectSettings["ai"]>;
}

function settingsOf(s: ManifestState, extras: ManifestExtras): ProjectSettings {
  const out: ProjectSettings = { ai: aiSettings(s, extras.kept?.ai) };
  const put = (key: string, value: unknown, when: boolean) => {
    if (when) out[key] = value;
  };
  put("spellCheckEnabled", false, s.spellCheckEnabled === false);
  put("continuousScrollEnabled", false, s.continuousScrollEnabled === false);
  put("sceneMarkersEnabled", false, s.sceneMarkersEnabled === false);
  out.trimSize = s.trimSize || "5.5x8.5";
  put("facingPages", true, s.facingPages === true);
  put("sceneHeaderOrder", s.sceneHeaderOrder, isSet(s.sceneHeaderOrder));
  put("sceneHeaderVisibility", s.sceneHeaderVisibility, isSet(s.sceneHeaderVisibility));
  put("showSceneNumbers", true, s.showSceneNumbers === true);
  put("sidebarWidth", s.sidebarWidth, typeof s.sidebarWidth === "number" && s.sidebarWidth !== 400);
  put("sidebarCollapsed", true, s.sidebarCollapsed === true);
  put("collapsedPartIds", [...s.collapsedPartIds], s.collapsedPartIds.size > 0);
  put("expandedNavGroup", s.expandedNavGroup, s.expandedNavGroup !== "body");
  put("typewriterScrolling", true, s.typewriterScrolling === true);
  put("focusHighlight", s.focusHighlight, s.focusHighlight !== "off" && isSet(s.focusHighlight));
  put("activeView", s.activeView, isSet(s.activeView) && s.activeView !== "write");
  put("activeChapterId", s.activeChapterId, isSet(s.activeChapterId));
  put("activeSceneId", s.activeSceneId, isSet(s.activeSceneId));
  put("labels", s.projectLabels, isSet(s.projectLabels));
  put("activeTemplateId", extras.activeTemplateId, isSet(extras.activeTemplateId));
  put("styleOverrides", extras.styleOverrides, !!extras.styleOverrides && Object.keys(extras.styleOverrides).length > 0);
  put("customOrnaments", extras.customOrnaments, isSet(extras.customOrnaments));
  put("notebookFolders", extras.notebookFolders, isSet(extras.notebookFolders));
  put("plotGrid", extras.plotGrid, !!extras.plotGrid && (extras.plotGrid.plotlines.length > 0 || Object.keys(extras.plotGrid.beats).length > 0));
  put("writingGoals", extras.writingGoals, isSet(extras.writingGoals));
  put("autoBackup", s.autoBackup, isSet(s.autoBackup));
  out.cloudSync = s.cloudSync !== false;
  put("cloudSyncWarningSnoozed", true, s.cloudSyncWarningSnoozed === true);
  return withKeptFields(out, extras.kept?.settings);
}

/** The manifest of the editor state as it is now. */
/** What project.json holds besides its structure, time stamp and format version. */
export function manifestHead(s: ManifestState, extras: ManifestExtras = {}) {
  return {
    id: s.projectId || "project-1",
    title: s.projectTitle,
    subtitle: s.projectSubtitle ?? null,
    author: s.projectAuthor ?? null,
    genre: s.projectGenre ?? null,
    settings: settingsOf(s, extras),
  };
}

export function buildProjectJson(s: ManifestState, extras: ManifestExtras = {}, unread = noUnreadEntries()): ProjectJson {
  const { settings, ...head } = manifestHead(s, extras);
  return withKeptFields(
    {
      ...head,
      modified: isoNow(),
      version: PROJECT_FORMAT_VERSION,
      settings,
      structure: {
        frontMatter: sectionEntries(s.frontMatter, unread.frontMatter),
        body: buildBody(s.parts, s.chapters, s.scenes, unread),
        backMatter: sectionEntries(s.backMatter, unread.backMatter),
      },
    },
    extras.kept?.top,
  );
}

/**
 * project.json as `serializeProjectJson(buildProjectJson(s, extras))` writes it, with the structure
 * given as its compact JSON text (as `JSON.stringify` gives it), so a save whose structure is the
 * one on disk neither builds nor serialises the manuscript's entries again.
 */
export function manifestTextWithStructure(s: ManifestState, extras: ManifestExtras, structureJson: string, indentStructure: (json: string) => string = indentedStructure): string {
  const { settings, ...head } = manifestHead(s, extras);
  const text = serializeProjectJson(withKeptFields({ ...head, modified: isoNow(), version: PROJECT_FORMAT_VERSION, settings, structure: 0 }, extras.kept?.top));
  // The only member at the top level's indent named "structure"; kept fields may follow it.
  const at = /\n {2}"structure": 0(?=,?\n)/.exec(text);
  if (!at) throw new Error("project.json: the structure is not in the manifest");
  const end = at.index + at[0].length;
  return `${text.slice(0, at.index)}\n  "structure": ${indentStructure(structureJson)}${text.slice(end)}`;
}

/** The compact structure text as it stands one level down in the two-space manifest. */
function indentedStructure(json: string): string {
  return JSON.stringify(JSON.parse(json), null, 2).replace(/\n/g, "\n  ");
}

/** `indentedStructure`, remembering the last text it was given. */
export function cachedStructureIndent(): (json: string) => string {
  let last: { json: string; text: string } | null = null;
  return (json) => {
    if (last?.json !== json) last = { json, text: indentedStructure(json) };
    return last.text;
  };
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Older ornaments carried a `category`; it becomes the first tag. */
export function migrateCustomOrnament(entry: unknown): unknown {
  if (!isObject(entry) || !("category" in entry)) return entry;
  const { category, ...rest } = entry;
  const tags = Array.isArray(rest.tags) ? [...(rest.tags as unknown[])] : [];
  if (category !== undefined && category !== null && !tags.includes(category)) tags.unshift(category);
  return { ...rest, tags };
}

/** The editor store's fields from a parsed manifest and the records read for it. */
export function projectJsonToLoadData(
  project: Record<string, unknown>,
  records: Pick<ProjectLoadData, "parts" | "chapters" | "scenes" | "frontMatter" | "backMatter">,
): ProjectLoadData {
  const s = isObject(project.settings) ? project.settings : {};
  const ai = isObject(s.ai) ? s.ai : {};
  const text = (v: unknown) => (typeof v === "string" ? v : null);
  // Records are taken as the file holds them.
  const marketing = Object.fromEntries(MARKETING_FIELDS.map((f) => [f, ai[f] ?? null])) as Partial<MarketingRecords>;
  return {
    projectId: text(project.id),
    projectTitle: text(project.title),
    projectSubtitle: text(project.subtitle),
    projectAuthor: text(project.author),
    projectGenre: text(project.genre),
    trimSize: text(s.trimSize),
    facingPages: s.facingPages === true,
    showSceneNumbers: s.showSceneNumbers === true,
    sidebarCollapsed: s.sidebarCollapsed === true,
    typewriterScrolling: s.typewriterScrolling === true,
    cloudSyncWarningSnoozed: s.cloudSyncWarningSnoozed === true,
    ...records,
    parts: records.parts && records.parts.length > 0 ? records.parts : null,
    sceneHeaderOrder: Array.isArray(s.sceneHeaderOrder) ? (s.sceneHeaderOrder as HeaderField[]) : null,
    sceneHeaderVisibility: isObject(s.sceneHeaderVisibility) ? (s.sceneHeaderVisibility as Record<HeaderField, boolean>) : null,
    sidebarWidth: typeof s.sidebarWidth === "number" ? s.sidebarWidth : null,
    collapsedPartIds: new Set(Array.isArray(s.collapsedPartIds) ? (s.collapsedPartIds as string[]) : []),
    expandedNavGroup: "expandedNavGroup" in s ? (text(s.expandedNavGroup) ?? null) : "body",
    focusHighlight: s.focusHighlight === "paragraph" || s.focusHighlight === "sentence" ? s.focusHighlight : "off",
    savedActiveView: text(s.activeView),
    savedActiveChapterId: text(s.activeChapterId),
    savedActiveSceneId: text(s.activeSceneId),
    projectLabels: isObject(s.labels) ? (s.labels as unknown as ProjectLoadData["projectLabels"]) : null,
    customOrnaments: (Array.isArray(s.customOrnaments) ? s.customOrnaments : []).map(migrateCustomOrnament),
    projectVoiceMetadata: (ai.voice ?? null) as ProjectVoiceMetadata | null,
    projectInsightsSummaries: (ai.insightsSummaries ?? null) as InsightsSummaries | null,
    projectContinuityVerification: (ai.continuityVerification ?? null) as ContinuityVerificationRecord | null,
    skipAnalysisCostConfirm: ai.skipCostConfirm === true,
    epubCoverSaved: ai.epubCoverSaved === true,
    proofreadDisabledCategories: Array.isArray(ai.proofreadDisabledCategories) ? (ai.proofreadDisabledCategories as string[]) : [],
    spellCheckEnabled: s.spellCheckEnabled !== false,
    continuousScrollEnabled: s.continuousScrollEnabled !== false,
    sceneMarkersEnabled: s.sceneMarkersEnabled !== false,
    ...marketing,
    autoBackup: isObject(s.autoBackup) ? (s.autoBackup as unknown as ProjectLoadData["autoBackup"]) : { ...DEFAULT_AUTO_BACKUP },
    cloudSync: s.cloudSync === undefined || s.cloudSync === null ? true : s.cloudSync !== false,
  };
}
