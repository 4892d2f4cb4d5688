// The style store's stored form, for the project store to call: custom templates as
// "styles/<id>.json" files, the active template id and the overrides under `settings` of
// project.json. Nothing here touches the disk.
//
// Opening a project:   list "styles/", read every "*.json", then
//                      `loadProjectStyles(files, settings.activeTemplateId, settings.styleOverrides, unread)`
//                      (`unread`: the files that could not be read) and report its `failures`.
// Saving templates:    for each entry of `pendingTemplateWrites()`: write `text` to
//                      "styles/" + `fileName`, remove "styles/" + `staleFileName` when given
//                      (ignore a failure), then `markTemplateWritten(entry)`.
// Saving project.json: put `styleSettings()` into `settings`; after a successful write call
//                      `markOverridesWritten(revision)` with the revision that `styleSettings` gave.
// Deleting a template: `templateFileToDelete(id)` before `deleteTemplate(id)`; remove that file.
// Closing a project:   `useStyleStore.getState().clearTemplates()`.
import {
  STYLE_GROUP_NAMES,
  createStyleDefinition,
  groupDefaults,
  isStyleTarget,
  type StyleDefinition,
} from "@proselane/shared/models/styleDefinition.js";
import type { StyleTemplate } from "@proselane/shared/models/styleTemplate.js";
import { type StyleOverrides, useStyleStore } from "./styleStore";
import { errorMessage } from "../platform/errors";

export const STYLES_FOLDER = "styles";

export const templateFileName = (id: string) => `${id}.json`;

/** The file text of a custom template: the record without `_filename`, indented by two spaces. */
export function serializeStyleTemplate(template: StyleTemplate): string {
  const { _filename: _ignored, ...record } = template;
  return JSON.stringify(record, null, 2);
}

export type ParseResult<T> = { ok: true; value: T } | { ok: false; error: string };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  !!value && typeof value === "object" && !Array.isArray(value);

/** A stored definition with every group present; groups written before a field existed keep their own fields. */
function normalizeDefinition(raw: Record<string, unknown>): StyleDefinition {
  const target = String(raw.target);
  const base = createStyleDefinition(target, typeof raw.name === "string" ? raw.name : null);
  const groups = Object.fromEntries(
    STYLE_GROUP_NAMES.map((group) => [group, { ...groupDefaults(group), ...(isRecord(raw[group]) ? raw[group] : {}) }]),
  );
  return {
    ...base,
    ...groups,
    id: typeof raw.id === "string" && raw.id ? raw.id : base.id,
    printOverrides: isRecord(raw.printOverrides) ? (raw.printOverrides as StyleDefinition["printOverrides"]) : null,
    ebookOverrides: isRecord(raw.ebookOverrides) ? (raw.ebookOverrides as StyleDefinition["ebookOverrides"]) : null,
  };
}

/** Reads one template file; the result carries `_filename`. A built-in flag in a file is not honoured. */
export function parseStyleTemplateFile(text: string, fileName: string): ParseResult<StyleTemplate> {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch (error) {
    return { ok: false, error: `not valid JSON (${errorMessage(error)})` };
  }
  if (!isRecord(raw)) return { ok: false, error: "not a template record" };
  if (typeof raw.id !== "string" || !raw.id) return { ok: false, error: "the template has no id" };
  if (!Array.isArray(raw.definitions)) return { ok: false, error: "the template has no definitions" };
  const definitions: StyleDefinition[] = [];
  for (const definition of raw.definitions) {
    if (!isRecord(definition) || typeof definition.target !== "string") return { ok: false, error: "a definition has no target" };
    if (isStyleTarget(definition.target)) definitions.push(normalizeDefinition(definition));
  }
  const now = new Date().toISOString();
  return {
    ok: true,
    value: {
      id: raw.id,
      name: typeof raw.name === "string" && raw.name ? raw.name : raw.id,
      description: typeof raw.description === "string" ? raw.description : "",
      version: typeof raw.version === "number" ? raw.version : 1,
      parentId: typeof raw.parentId === "string" ? raw.parentId : null,
      builtIn: false,
      definitions,
      createdAt: typeof raw.createdAt === "string" ? raw.createdAt : now,
      modifiedAt: typeof raw.modifiedAt === "string" ? raw.modifiedAt : now,
      _filename: fileName,
    },
  };
}

/** Keeps only well-formed levels of a stored overrides record; null values are dropped. */
export function sanitizeOverrides(raw: unknown): StyleOverrides {
  const result: StyleOverrides = {};
  if (!isRecord(raw)) return result;
  for (const [templateId, targets] of Object.entries(raw)) {
    if (!isRecord(targets)) continue;
    for (const [target, groups] of Object.entries(targets)) {
      if (!isRecord(groups)) continue;
      for (const [group, fields] of Object.entries(groups)) {
        if (!isRecord(fields)) continue;
        for (const [field, value] of Object.entries(fields)) {
          if (value === null || value === undefined) continue;
          if (!["string", "number", "boolean"].includes(typeof value)) continue;
          const t = (result[templateId] ??= {});
          const g = ((t[target] ??= {}) as Record<string, Record<string, unknown>>);
          (g[group] ??= {})[field] = value;
        }
      }
    }
  }
  return result;
}

export interface StyleFile {
  name: string;
  text: string;
}

export interface StyleLoadFailure {
  fileName: string;
  error: string;
}

/**
 * Loads a project's styles into the store. A file that fails to load is skipped (and returned
 * in `failures`); the others still load. When the active template's own file failed, the stored
 * active id is kept so that the next save does not overwrite the author's choice; resolution
 * uses the built-in template meanwhile.
 */
export function loadProjectStyles(
  files: StyleFile[] | null | undefined,
  activeTemplateId: unknown,
  styleOverrides: unknown,
  unreadFiles: StyleLoadFailure[] = [],
): { failures: StyleLoadFailure[] } {
  const templates: StyleTemplate[] = [];
  const failures: StyleLoadFailure[] = [...unreadFiles];
  for (const file of files ?? []) {
    if (!file.name.endsWith(".json")) continue;
    const parsed = parseStyleTemplateFile(file.text, file.name);
    if (!parsed.ok) {
      failures.push({ fileName: file.name, error: parsed.error });
      console.warn(`Failed to load style template ${file.name}:`, parsed.error);
    } else if (templates.some((t) => t.id === parsed.value.id)) {
      failures.push({ fileName: file.name, error: `another file already holds the template ${parsed.value.id}` });
    } else templates.push(parsed.value);
  }
  const activeId = typeof activeTemplateId === "string" ? activeTemplateId : null;
  const store = useStyleStore.getState();
  store.loadTemplates(templates, activeId, sanitizeOverrides(styleOverrides));
  const activeFailed = !!activeId && failures.some((f) => f.fileName === templateFileName(activeId));
  if (activeFailed) useStyleStore.setState({ activeTemplateId: activeId });
  return { failures };
}

/** The `settings` keys of project.json, with the revision to hand to `markOverridesWritten`. */
export function styleSettings(): { settings: { activeTemplateId: string; styleOverrides?: StyleOverrides }; revision: number } {
  const { activeTemplateId, overrides, overridesRevision } = useStyleStore.getState();
  const settings: { activeTemplateId: string; styleOverrides?: StyleOverrides } = { activeTemplateId };
  if (Object.keys(overrides).length > 0) settings.styleOverrides = overrides;
  return { settings, revision: overridesRevision };
}

export function markOverridesWritten(revision: number): void {
  useStyleStore.getState().markOverridesClean(revision);
}

export interface PendingTemplateWrite {
  id: string;
  fileName: string;
  staleFileName: string | null;
  text: string;
  template: StyleTemplate;
}

/** The dirty custom templates, in store order, with the text to write. */
export function pendingTemplateWrites(): PendingTemplateWrite[] {
  const { templates, dirtyTemplateIds } = useStyleStore.getState();
  return templates
    .filter((t) => !t.builtIn && dirtyTemplateIds.has(t.id))
    .map((template) => {
      const fileName = templateFileName(template.id);
      return {
        id: template.id,
        fileName,
        staleFileName: template._filename && template._filename !== fileName ? template._filename : null,
        text: serializeStyleTemplate(template),
        template,
      };
    });
}

/** Records a finished write: the file name without a dirty mark, and clean unless changed meanwhile. */
export function markTemplateWritten(write: PendingTemplateWrite): void {
  useStyleStore.setState((state) => {
    const current = state.templates.find((t) => t.id === write.id);
    if (!current) return {};
    const unchanged = serializeStyleTemplate(current) === write.text;
    const dirtyTemplateIds = new Set(state.dirtyTemplateIds);
    if (unchanged) dirtyTemplateIds.delete(write.id);
    return {
      templates: state.templates.map((t) => (t.id === write.id ? { ...t, _filename: write.fileName } : t)),
      dirtyTemplateIds,
    };
  });
}

/** The file to remove with a custom template, or null when it was never read or written. */
export function templateFileToDelete(id: string): string | null {
  const template = useStyleStore.getState().getTemplateById(id);
  return template && !template.builtIn ? (template._filename ?? null) : null;
}
