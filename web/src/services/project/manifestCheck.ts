// What makes a project.json unreadable as a whole: a member of the wrong kind, which the loader
// would have to drop and the next save would then write back without, or a format newer than
// this program reads. Entries of the lists that are damaged as a whole (not an object, an
// unknown type) are not checked here: the loader keeps them as read and writes them back.
import { PROJECT_FORMAT_VERSION } from "./format";
import { MAX_TITLE_CHARS } from "./sceneFiles";

type Kind = "text" | "number" | "true or false" | "list" | "object";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function kindOf(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "a list";
  if (typeof value === "string") return "a text";
  if (typeof value === "number") return "a number";
  if (typeof value === "boolean") return value ? "true" : "false";
  return "an object";
}

function fits(value: unknown, kind: Kind): boolean {
  switch (kind) {
    case "text": return typeof value === "string";
    case "number": return typeof value === "number" && Number.isFinite(value);
    case "true or false": return typeof value === "boolean";
    case "list": return Array.isArray(value);
    case "object": return isObject(value);
  }
}

const article = (kind: Kind) => (kind === "object" ? "an object" : kind === "true or false" ? "true or false" : `a ${kind}`);

/** Members read with a kind; absent or null reads as the default, anything else must fit. */
const TOP: [string, Kind][] = [["id", "text"], ["title", "text"], ["subtitle", "text"], ["author", "text"], ["genre", "text"], ["settings", "object"], ["structure", "object"]];
const STRUCTURE: [string, Kind][] = [["frontMatter", "list"], ["body", "list"], ["backMatter", "list"]];
const SETTINGS: [string, Kind][] = [
  ["ai", "object"], ["spellCheckEnabled", "true or false"], ["continuousScrollEnabled", "true or false"],
  ["sceneMarkersEnabled", "true or false"], ["trimSize", "text"], ["facingPages", "true or false"],
  ["sceneHeaderOrder", "list"], ["sceneHeaderVisibility", "object"], ["showSceneNumbers", "true or false"],
  ["sidebarWidth", "number"], ["sidebarCollapsed", "true or false"], ["collapsedPartIds", "list"],
  ["expandedNavGroup", "text"], ["typewriterScrolling", "true or false"], ["focusHighlight", "text"],
  ["activeView", "text"], ["activeChapterId", "text"], ["activeSceneId", "text"], ["labels", "object"],
  ["activeTemplateId", "text"], ["styleOverrides", "object"], ["customOrnaments", "list"],
  ["notebookFolders", "list"], ["plotGrid", "object"], ["writingGoals", "object"], ["autoBackup", "object"],
  ["cloudSync", "true or false"], ["cloudSyncWarningSnoozed", "true or false"],
];
const AI: [string, Kind][] = [["mode", "text"], ["skipCostConfirm", "true or false"], ["proofreadDisabledCategories", "list"], ["epubCoverSaved", "true or false"]];
const PART: [string, Kind][] = [["id", "text"], ["title", "text"], ["createdAt", "text"], ["modifiedAt", "text"], ["children", "list"]];
const CHAPTER: [string, Kind][] = [["id", "text"], ["children", "list"]];
const UNASSIGNED: [string, Kind][] = [["children", "list"]];

/** Names shown in the tree and the bars, which no window could show at any length. */
const TITLES = new Set(["title", "subtitle", "author", "genre"]);

function firstMisfit(record: Record<string, unknown>, members: [string, Kind][], path: string): string | null {
  for (const [key, kind] of members) {
    const value = record[key];
    if (typeof value === "string" && TITLES.has(key) && value.length > MAX_TITLE_CHARS) {
      return `“${path}${key}” is ${value.length.toLocaleString("en-US")} characters long, where it may have up to ${MAX_TITLE_CHARS.toLocaleString("en-US")}`;
    }
    if (value === undefined || value === null || fits(value, kind)) continue;
    return `“${path}${key}” should be ${article(kind)} but is ${kindOf(value)}`;
  }
  return null;
}

/** "2.0" → [2, 0]; null for a text that is no version number. */
function versionParts(version: string): number[] | null {
  if (!/^\d+(\.\d+)*$/.test(version.trim())) return null;
  return version.trim().split(".").map(Number);
}

function newerThanOurs(version: string): boolean | null {
  const theirs = versionParts(version);
  const ours = versionParts(PROJECT_FORMAT_VERSION)!;
  if (!theirs) return null;
  for (let i = 0; i < Math.max(theirs.length, ours.length); i++) {
    const a = theirs[i] ?? 0;
    const b = ours[i] ?? 0;
    if (a !== b) return a > b;
  }
  return false;
}

export type ManifestProblem = { kind: "damaged"; detail: string } | { kind: "version"; version: string; known: boolean };

/** The first reason the manifest cannot be read whole, or null when it can. */
export function manifestProblem(json: Record<string, unknown>): ManifestProblem | null {
  const version = json.version;
  if (version !== undefined && version !== null) {
    if (typeof version !== "string" && typeof version !== "number") return { kind: "damaged", detail: `“version” should be a text but is ${kindOf(version)}` };
    const text = String(version);
    const newer = newerThanOurs(text);
    if (newer !== false) return { kind: "version", version: text, known: newer !== null };
  }
  const damaged = (detail: string | null): ManifestProblem | null => (detail ? { kind: "damaged", detail } : null);
  const top = firstMisfit(json, TOP, "");
  if (top) return damaged(top);
  if (isObject(json.settings)) {
    const s = json.settings;
    const settings = firstMisfit(s, SETTINGS, "settings.");
    if (settings) return damaged(settings);
    if (isObject(s.ai)) {
      const ai = firstMisfit(s.ai, AI, "settings.ai.");
      if (ai) return damaged(ai);
    }
  }
  if (!isObject(json.structure)) return null;
  const structure = json.structure;
  const lists = firstMisfit(structure, STRUCTURE, "structure.");
  if (lists) return damaged(lists);
  const body = Array.isArray(structure.body) ? structure.body : [];
  for (let i = 0; i < body.length; i++) {
    const entry = body[i];
    if (!isObject(entry)) continue;
    const at = `structure.body[${i}].`;
    const own = entry.type === "part" ? PART : entry.type === "chapter" ? CHAPTER : entry.type === "_unassigned" ? UNASSIGNED : null;
    if (!own) continue;
    const misfit = firstMisfit(entry, own, at);
    if (misfit) return damaged(misfit);
    if (entry.type !== "part" || !Array.isArray(entry.children)) continue;
    for (let j = 0; j < entry.children.length; j++) {
      const child = entry.children[j];
      if (!isObject(child) || child.type !== "chapter") continue;
      const inner = firstMisfit(child, CHAPTER, `${at}children[${j}].`);
      if (inner) return damaged(inner);
    }
  }
  return null;
}

/** The sentence an open that refuses the manifest shows, after “name” could not be opened: */
export function manifestProblemText(problem: ManifestProblem): string {
  if (problem.kind === "damaged") return `its project file (project.json) cannot be read whole (${problem.detail})`;
  return problem.known
    ? `its project file (project.json) is of format version ${problem.version}, made by a newer version of Proselane; this version reads format ${PROJECT_FORMAT_VERSION} and older`
    : `its project file (project.json) names a format version this version of Proselane does not know (“${problem.version}”); it reads format ${PROJECT_FORMAT_VERSION} and older`;
}
