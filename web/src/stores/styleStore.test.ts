import { beforeEach, describe, expect, it, vi } from "vitest";
import { getDefinitionByTarget, type StyleTemplate, cloneStyleTemplate, DEFAULT_TEMPLATE } from "@proselane/shared/models/styleTemplate.js";
import { useStyleStore } from "./styleStore";
import {
  loadProjectStyles,
  markOverridesWritten,
  markTemplateWritten,
  parseStyleTemplateFile,
  pendingTemplateWrites,
  serializeStyleTemplate,
  styleSettings,
  templateFileToDelete,
} from "./styleStorePersistence";

const store = () => useStyleStore.getState();

beforeEach(() => store().clearTemplates());

/** A custom template whose paragraph definition holds print and ebook values. */
function conditionalTemplate(): StyleTemplate {
  const template = cloneStyleTemplate(DEFAULT_TEMPLATE, "Conditional");
  const paragraph = getDefinitionByTarget(template, "paragraph")!;
  paragraph.printOverrides = { typography: { fontSize: "10pt" } };
  paragraph.ebookOverrides = { spacing: { firstLineIndent: "1em" } };
  return template;
}

describe("overrides", () => {
  it("removes emptied levels, and keeps false as a value", () => {
    store().setOverride("paragraph", "typography", "fontSize", "12pt");
    store().setOverride("paragraph", "typography", "fontSize", null);
    expect(store().overrides).toEqual({});
    expect(store().overridesDirty).toBe(true);
    expect(styleSettings().settings).toEqual({ activeTemplateId: "builtin-classic" });

    store().setOverride("first_paragraph", "openingScene", "dropCapEnabled", false);
    expect(store().getUserOverride("first_paragraph", "openingScene", "dropCapEnabled")).toBe(false);
    expect(store().resolveValue("first_paragraph", "openingScene", "dropCapEnabled")).toBe(false);
    store().setOverride("first_paragraph", "openingScene", "dropCapEnabled", null);
    expect(store().getUserOverride("first_paragraph", "openingScene", "dropCapEnabled")).toBeUndefined();
  });

  it("sets and clears several fields at once", () => {
    store().setOverrides("first_paragraph", { openingScene: { dropCapEnabled: false, raisedInitialEnabled: true }, typography: { fontSize: undefined } });
    expect(store().overrides).toEqual({ "builtin-classic": { first_paragraph: { openingScene: { dropCapEnabled: false, raisedInitialEnabled: true } } } });
  });

  it("resolves a plain user override the same for print, ebook and the editor", () => {
    store().setOverride("paragraph", "typography", "fontSize", "12pt");
    for (const target of ["print", "ebook", null] as const) expect(store().resolveTarget("paragraph", target).typography.fontSize).toBe("12pt");
  });

  it("lets a template's print value beat the user's override for print only", () => {
    store().loadTemplates([conditionalTemplate()], null, null);
    const id = store().templates[1]!.id;
    store().setActiveTemplate(id);
    store().setOverride("paragraph", "typography", "fontSize", "12pt");
    store().setOverride("paragraph", "spacing", "firstLineIndent", "24pt");
    const print = store().resolveTarget("paragraph", "print");
    const ebook = store().resolveTarget("paragraph", "ebook");
    const editor = store().resolveTarget("paragraph");
    expect([print.typography.fontSize, ebook.typography.fontSize, editor.typography.fontSize]).toEqual(["10pt", "12pt", "12pt"]);
    expect([print.spacing.firstLineIndent, ebook.spacing.firstLineIndent, editor.spacing.firstLineIndent]).toEqual(["24pt", "1em", "24pt"]);
    expect(print.typography.lineHeight).toBe("1.5");
    expect(Object.keys(print)).toEqual([
      "typography", "spacing", "alignment", "ornamentation", "openingScene", "chapterHeading",
      "titlePageElements", "blockquoteAttribution", "sectionBody", "runningContent", "printTypography",
    ]);
  });

  it("clears a target's overrides only when the template has some", () => {
    store().clearTargetOverrides("paragraph");
    expect(store().overridesDirty).toBe(false);
    store().setOverride("h2", "typography", "fontSize", "14pt");
    store().markOverridesClean();
    store().clearTargetOverrides("paragraph");
    expect(store().overridesDirty).toBe(true);
    expect(store().getOverrideForTarget("h2")).toEqual({ typography: { fontSize: "14pt" } });
    store().clearTargetOverrides("h2");
    expect(store().overrides).toEqual({});
  });
});

describe("templates", () => {
  it("clones with independent overrides and switches between their override sets", () => {
    store().setOverride("paragraph", "typography", "fontSize", "12pt");
    const id = store().cloneTemplate("builtin-classic", "")!;
    expect(store().activeTemplateId).toBe(id);
    expect(store().getActiveTemplate().name).toBe("Classic (Copy)");
    expect(store().dirtyTemplateIds.has(id)).toBe(true);
    store().setOverride("paragraph", "typography", "fontSize", "14pt");
    expect(store().overrides["builtin-classic"]!.paragraph!.typography!.fontSize).toBe("12pt");
    store().setActiveTemplate("builtin-classic");
    expect(store().resolveValue("paragraph", "typography", "fontSize")).toBe("12pt");
    expect(store().cloneTemplate("missing", "x")).toBeNull();
  });

  it("refuses changes to the built-in template", () => {
    const before = store().templates[0];
    store().updateDefinition("builtin-classic", before!.definitions[0]!.id, { typography: { fontSize: "1pt" } });
    store().updateTemplate("builtin-classic", { name: "Mine" });
    expect(store().templates[0]).toBe(before);
    expect(store().deleteTemplate("builtin-classic")).toBeNull();
    expect(store().dirtyTemplateIds.size).toBe(0);
  });

  it("deleting the active custom template returns to Classic and its overrides", () => {
    store().setOverride("h2", "typography", "fontSize", "20pt");
    const id = store().cloneTemplate("builtin-classic", "Mine")!;
    store().setOverride("h2", "typography", "fontSize", "30pt");
    expect(store().deleteTemplate(id)).toBe(id);
    expect(store().activeTemplateId).toBe("builtin-classic");
    expect(store().overrides[id]).toBeUndefined();
    expect(store().dirtyTemplateIds.has(id)).toBe(false);
    expect(store().resolveValue("h2", "typography", "fontSize")).toBe("20pt");
  });

  it("loads with a missing active id as Classic and nothing dirty", () => {
    store().loadTemplates([], "gone", { gone: { h2: { typography: { fontSize: "1pt" } } } });
    expect(store().activeTemplateId).toBe("builtin-classic");
    expect(store().isDirty()).toBe(false);
  });
});

describe("stored form", () => {
  it("writes a custom template as styles/<id>.json without _filename, and reads it back", () => {
    const id = store().cloneTemplate("builtin-classic", "Mine")!;
    const [write] = pendingTemplateWrites();
    expect(write!.fileName).toBe(`${id}.json`);
    expect(write!.text).toBe(JSON.stringify({ ...store().getTemplateById(id) }, null, 2));
    markTemplateWritten(write!);
    expect(store().dirtyTemplateIds.size).toBe(0);
    expect(store().getTemplateById(id)!._filename).toBe(`${id}.json`);
    expect(serializeStyleTemplate(store().getTemplateById(id)!)).not.toContain("_filename");
    expect(templateFileToDelete(id)).toBe(`${id}.json`);

    const parsed = parseStyleTemplateFile(write!.text, `${id}.json`);
    expect(parsed.ok && parsed.value.definitions).toEqual(store().getTemplateById(id)!.definitions);
  });

  it("keeps a template dirty when it changed while its write was in flight", () => {
    const id = store().cloneTemplate("builtin-classic", "Mine")!;
    const [write] = pendingTemplateWrites();
    store().updateTemplate(id, { name: "Renamed" });
    markTemplateWritten(write!);
    expect(store().dirtyTemplateIds.has(id)).toBe(true);
  });

  it("clears overridesDirty only for the revision that was written", () => {
    store().setOverride("h2", "typography", "fontSize", "20pt");
    const { revision } = styleSettings();
    store().setOverride("h2", "typography", "fontSize", "22pt");
    markOverridesWritten(revision);
    expect(store().overridesDirty).toBe(true);
    markOverridesWritten(styleSettings().revision);
    expect(store().overridesDirty).toBe(false);
  });

  it("skips a template file that fails to load and keeps the active choice", () => {
    const good = cloneStyleTemplate(DEFAULT_TEMPLATE, "Good");
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { failures } = loadProjectStyles(
      [
        { name: `${good.id}.json`, text: serializeStyleTemplate(good) },
        { name: "broken.json", text: "{ not json" },
        { name: "notes.txt", text: "ignored" },
      ],
      "broken",
      { broken: { h2: { typography: { fontSize: "9pt", fontStyle: null } } } },
    );
    expect(failures.map((f) => f.fileName)).toEqual(["broken.json"]);
    expect(store().templates.map((t) => t.name)).toEqual(["Classic", "Good"]);
    expect(store().activeTemplateId).toBe("broken");
    expect(store().getActiveTemplate().id).toBe("builtin-classic");
    expect(store().overrides).toEqual({ broken: { h2: { typography: { fontSize: "9pt" } } } });
    expect(styleSettings().settings.activeTemplateId).toBe("broken");
    expect(store().isDirty()).toBe(false);
  });

  it("fills groups that an older template file lacks", () => {
    const old = JSON.parse(serializeStyleTemplate(cloneStyleTemplate(DEFAULT_TEMPLATE, "Old")));
    delete old.definitions[22].printTypography;
    const parsed = parseStyleTemplateFile(JSON.stringify(old), "old.json");
    expect(parsed.ok && parsed.value.definitions[22]!.printTypography).toEqual({ widows: null, orphans: null, hyphenation: null });
    expect(parsed.ok && parsed.value._filename).toBe("old.json");
    expect(parseStyleTemplateFile("[]", "x.json").ok).toBe(false);
  });
});

describe("close guard", () => {
  it("counts unsaved styles as unsaved changes until they are written", async () => {
    const { hasUnsavedEdits } = await import("./unsavedWork");
    store().setOverride("h2", "typography", "fontSize", "20pt");
    expect(hasUnsavedEdits()).toBe(true);
    store().markOverridesClean();
    expect(hasUnsavedEdits()).toBe(false);
  });
});
