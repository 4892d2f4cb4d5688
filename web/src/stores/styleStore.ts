// The book design of the open project: templates, the active template, the author's sparse
// overrides per template and target, and the marks that tell the project store what to write.
import { create } from "zustand";
import {
  STYLE_GROUP_FIELDS,
  STYLE_GROUP_NAMES,
  type ExportTarget,
  type ResolvedStyle,
  type StyleDefinition,
  type StyleGroupValues,
  type StyleValue,
  resolveStyleValue,
} from "@proselane/shared/models/styleDefinition.js";
import {
  BUILTIN_TEMPLATE_ID,
  DEFAULT_TEMPLATE,
  type StyleDefinitionUpdate,
  type StyleTemplate,
  cloneStyleTemplate,
  getDefinitionByTarget,
  updateTemplateDefinition,
} from "@proselane/shared/models/styleTemplate.js";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

/** template id → target → group → field → value; sparse at every level, never holding null. */
export type StyleOverrides = Record<string, Record<string, StyleGroupValues>>;

type Fields = Record<string, StyleValue>;

interface StyleData {
  templates: StyleTemplate[];
  activeTemplateId: string;
  overrides: StyleOverrides;
  dirtyTemplateIds: Set<string>;
  overridesDirty: boolean;
  /** Raised by every change of the active id or the overrides; lets a save clear only what it wrote. */
  overridesRevision: number;
}

export interface StyleState extends StyleData {
  setActiveTemplate(id: string): void;
  cloneTemplate(templateId: string, newName: string): string | null;
  updateDefinition(templateId: string, definitionId: string, updates: StyleDefinitionUpdate): void;
  updateTemplate(templateId: string, updates: { name?: string; description?: string }): void;
  deleteTemplate(templateId: string): string | null;
  setOverride(target: string, group: string, property: string, value: StyleValue | undefined): void;
  setOverrides(target: string, groups: Record<string, Record<string, StyleValue | undefined>>): void;
  clearTargetOverrides(target: string): void;
  clearAllOverrides(): void;
  loadTemplates(customTemplates: StyleTemplate[] | null | undefined, activeId: string | null | undefined, overrides: StyleOverrides | null | undefined): void;
  clearTemplates(): void;
  markTemplateDirty(id: string): void;
  markTemplateClean(id: string): void;
  markAllTemplatesClean(): void;
  /** Clears `overridesDirty`; given the revision that was written, only when nothing changed since. */
  markOverridesClean(revision?: number): void;

  resolveValue(target: string, group: string, property: string, exportTarget?: ExportTarget): StyleValue;
  resolveTarget(target: string, exportTarget?: ExportTarget): ResolvedStyle;
  getUserOverride(target: string, group: string, property: string): StyleValue | undefined;
  getActiveTemplate(): StyleTemplate;
  getTemplateById(id: string): StyleTemplate | null;
  getCustomTemplates(): StyleTemplate[];
  getDefinitionForTarget(target: string): StyleDefinition | null;
  getOverrideForTarget(target: string): StyleGroupValues | null;
  isDirty(): boolean;
}

const startState = (): StyleData => ({
  templates: [DEFAULT_TEMPLATE],
  activeTemplateId: BUILTIN_TEMPLATE_ID,
  overrides: {},
  dirtyTemplateIds: new Set(),
  overridesDirty: false,
  overridesRevision: 0,
});

const withId = (set: Set<string>, id: string) => new Set(set).add(id);
const withoutId = (set: Set<string>, id: string) => {
  const next = new Set(set);
  next.delete(id);
  return next;
};

/** The overrides of one target with some fields set or removed, and emptied levels dropped. */
function applyFields(
  overrides: StyleOverrides,
  templateId: string,
  target: string,
  groups: Record<string, Record<string, StyleValue | undefined>>,
): StyleOverrides {
  const targets = { ...(overrides[templateId] ?? {}) } as Record<string, Record<string, Fields>>;
  const targetGroups = { ...(targets[target] ?? {}) };
  for (const [group, fields] of Object.entries(groups)) {
    const groupFields: Fields = { ...(targetGroups[group] ?? {}) };
    for (const [field, value] of Object.entries(fields)) {
      if (value === null || value === undefined) delete groupFields[field];
      else groupFields[field] = value;
    }
    if (Object.keys(groupFields).length) targetGroups[group] = groupFields;
    else delete targetGroups[group];
  }
  if (Object.keys(targetGroups).length) targets[target] = targetGroups;
  else delete targets[target];
  const next = { ...overrides };
  if (Object.keys(targets).length) next[templateId] = targets as Record<string, StyleGroupValues>;
  else delete next[templateId];
  return next;
}

const deepCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

export const useStyleStore = create<StyleState>()((set, get) => {
  const overridesChanged = (patch: Partial<StyleData>) =>
    set((state) => ({ ...patch, overridesDirty: true, overridesRevision: state.overridesRevision + 1 }));
  const customTemplate = (id: string) => get().templates.find((t) => t.id === id && !t.builtIn) ?? null;
  const replaceTemplate = (next: StyleTemplate) =>
    set((state) => ({
      templates: state.templates.map((t) => (t.id === next.id ? next : t)),
      dirtyTemplateIds: withId(state.dirtyTemplateIds, next.id),
    }));

  return {
    ...startState(),

    setActiveTemplate(id) {
      overridesChanged({ activeTemplateId: id });
    },
    cloneTemplate(templateId, newName) {
      const source = get().templates.find((t) => t.id === templateId);
      if (!source) return null;
      const clone = cloneStyleTemplate(source, newName);
      const { overrides, templates, dirtyTemplateIds } = get();
      const copied = overrides[templateId] ? { ...overrides, [clone.id]: deepCopy(overrides[templateId]) } : overrides;
      overridesChanged({
        templates: [...templates, clone],
        activeTemplateId: clone.id,
        overrides: copied,
        dirtyTemplateIds: withId(dirtyTemplateIds, clone.id),
      });
      return clone.id;
    },
    updateDefinition(templateId, definitionId, updates) {
      const template = customTemplate(templateId);
      if (template) replaceTemplate(updateTemplateDefinition(template, definitionId, updates));
    },
    updateTemplate(templateId, updates) {
      const template = customTemplate(templateId);
      if (!template) return;
      const patch: Partial<StyleTemplate> = {};
      if (updates.name !== undefined) patch.name = updates.name;
      if (updates.description !== undefined) patch.description = updates.description;
      replaceTemplate({ ...template, ...patch, modifiedAt: new Date().toISOString() });
    },
    deleteTemplate(templateId) {
      if (!customTemplate(templateId)) return null;
      const { templates, overrides, dirtyTemplateIds, activeTemplateId } = get();
      const { [templateId]: _removed, ...rest } = overrides;
      overridesChanged({
        templates: templates.filter((t) => t.id !== templateId),
        overrides: rest,
        dirtyTemplateIds: withoutId(dirtyTemplateIds, templateId),
        activeTemplateId: activeTemplateId === templateId ? BUILTIN_TEMPLATE_ID : activeTemplateId,
      });
      return templateId;
    },
    setOverride(target, group, property, value) {
      const { overrides, activeTemplateId } = get();
      overridesChanged({ overrides: applyFields(overrides, activeTemplateId, target, { [group]: { [property]: value } }) });
    },
    setOverrides(target, groups) {
      const { overrides, activeTemplateId } = get();
      overridesChanged({ overrides: applyFields(overrides, activeTemplateId, target, groups) });
    },
    clearTargetOverrides(target) {
      const { overrides, activeTemplateId } = get();
      const targets = overrides[activeTemplateId];
      if (!targets) return;
      const { [target]: _removed, ...rest } = targets;
      const next = { ...overrides };
      if (Object.keys(rest).length) next[activeTemplateId] = rest;
      else delete next[activeTemplateId];
      overridesChanged({ overrides: next });
    },
    clearAllOverrides() {
      const { [get().activeTemplateId]: _removed, ...rest } = get().overrides;
      overridesChanged({ overrides: rest });
    },
    loadTemplates(customTemplates, activeId, overrides) {
      const templates = [DEFAULT_TEMPLATE, ...(customTemplates ?? [])];
      set((state) => ({
        templates,
        activeTemplateId: activeId && templates.some((t) => t.id === activeId) ? activeId : BUILTIN_TEMPLATE_ID,
        overrides: overrides ?? {},
        dirtyTemplateIds: new Set(),
        overridesDirty: false,
        overridesRevision: state.overridesRevision + 1,
      }));
    },
    clearTemplates() {
      set((state) => ({ ...startState(), overridesRevision: state.overridesRevision + 1 }));
    },
    markTemplateDirty: (id) => set((state) => ({ dirtyTemplateIds: withId(state.dirtyTemplateIds, id) })),
    markTemplateClean: (id) => set((state) => ({ dirtyTemplateIds: withoutId(state.dirtyTemplateIds, id) })),
    markAllTemplatesClean: () => set({ dirtyTemplateIds: new Set() }),
    markOverridesClean(revision) {
      if (revision !== undefined && revision !== get().overridesRevision) return;
      set({ overridesDirty: false });
    },

    resolveValue(target, group, property, exportTarget = null) {
      return resolveStyleValue(get().getOverrideForTarget(target), get().getDefinitionForTarget(target), group, property, exportTarget);
    },
    resolveTarget(target, exportTarget = null) {
      const definition = get().getDefinitionForTarget(target);
      const user = get().getOverrideForTarget(target);
      return Object.fromEntries(
        STYLE_GROUP_NAMES.map((group) => [
          group,
          Object.fromEntries(
            STYLE_GROUP_FIELDS[group].map((field) => [field, resolveStyleValue(user, definition, group, field, exportTarget)]),
          ),
        ]),
      ) as unknown as ResolvedStyle;
    },
    getUserOverride(target, group, property) {
      const fields = (get().getOverrideForTarget(target) as Record<string, Fields | undefined> | null)?.[group];
      return fields && Object.prototype.hasOwnProperty.call(fields, property) ? fields[property] : undefined;
    },
    getActiveTemplate() {
      const { templates, activeTemplateId } = get();
      return templates.find((t) => t.id === activeTemplateId) ?? DEFAULT_TEMPLATE;
    },
    getTemplateById: (id) => get().templates.find((t) => t.id === id) ?? null,
    getCustomTemplates: () => get().templates.filter((t) => !t.builtIn),
    getDefinitionForTarget: (target) => getDefinitionByTarget(get().getActiveTemplate(), target),
    getOverrideForTarget(target) {
      const { overrides, activeTemplateId } = get();
      return overrides[activeTemplateId]?.[target] ?? null;
    },
    isDirty: () => get().dirtyTemplateIds.size > 0 || get().overridesDirty,
  };
});

registerUnsavedSource(
  "styles",
  storeSource(
    useStyleStore,
    (s) => (s.dirtyTemplateIds.size > 0 || s.overridesDirty ? "edits" : null),
    (s) => `${s.dirtyTemplateIds.size}|${s.overridesDirty}`,
  ),
);
