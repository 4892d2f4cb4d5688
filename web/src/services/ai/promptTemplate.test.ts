import { describe, expect, it } from "vitest";
import { type TemplateDefinition, TemplateValidationError, buildPrompt, createTemplate, validateTemplate } from "./promptTemplate";

const template = (): TemplateDefinition => ({
  id: "rewrite",
  version: "1.0.0",
  minEngineVersion: "1.0.0",
  systemConstraints: { rules: ["keep voice"] },
  userIntentInterpretation: "literal",
  inputPayload: { required: ["text"], requiredPermissions: ["rewrite"] },
  outputRequirements: {},
  safetyRules: [],
  errorHandling: {},
  surfaceAdaptation: { inline: { allowedInputs: ["text", "tone", "absent"] }, panel: { mode: "full" }, contextual: { mode: "short" } },
  optionalModules: [
    { name: "tone", requiredInputs: ["tone"] },
    { name: "voice", requiredPermission: "voice" },
    { name: "panelOnly", allowedSurfaces: ["panel"] },
  ],
});

describe("prompt templates", () => {
  it.each([
    ["not a record", null, "template"],
    ["no id", { ...template(), id: "" }, "id"],
    ["no version", { ...template(), version: 3 }, "version"],
    ["a null section", { ...template(), safetyRules: null }, "safetyRules"],
    ["a missing surface", { ...template(), surfaceAdaptation: { inline: {}, panel: {} } }, "surfaceAdaptation.contextual"],
  ])("refuses %s", (_name, value, field) => {
    expect(() => validateTemplate(value)).toThrow(TemplateValidationError);
    try {
      validateTemplate(value);
    } catch (error) {
      expect((error as TemplateValidationError).field).toBe(field);
      expect((error as Error).message.startsWith(`Template validation failed — ${field}: `)).toBe(true);
    }
  });

  it("freezes a created template", () => {
    const made = createTemplate(template());
    expect(Object.isFrozen(made)).toBe(true);
  });

  it("answers error payloads for a null input and a missing permission", () => {
    expect(buildPrompt(template(), { text: null }, "panel", { rewrite: true })).toEqual({
      type: "error",
      templateId: "rewrite",
      templateVersion: "1.0.0",
      errorType: "missing_input",
      message: 'Required input "text" is missing',
      details: { requiredInput: "text" },
      suggestedAction: "Provide the required input and retry",
    });
    expect(buildPrompt(template(), { text: "x" }, "panel", {})).toMatchObject({
      errorType: "insufficient_permission",
      message: 'Permission "rewrite" is required but not granted',
      suggestedAction: "Enable the required permission in settings and retry",
    });
    expect(() => buildPrompt(template(), { text: "x" }, "sidebar", {})).toThrow("must be one of: inline, panel, contextual");
  });

  it("filters inputs by the surface (a null value passes) and picks the active modules", () => {
    const prompt = buildPrompt(template(), { text: "x", tone: null, other: 1 }, "inline", { rewrite: true, voice: true });
    expect(prompt).toMatchObject({ type: "prompt", inputs: { text: "x", tone: null }, surfaceConfig: { allowedInputs: ["text", "tone", "absent"] } });
    expect(Object.keys((prompt as { inputs: object }).inputs)).toEqual(["text", "tone"]);
    expect((prompt as unknown as { activeModules: { name: string }[] }).activeModules.map((m) => m.name)).toEqual(["voice"]);
    const panel = buildPrompt(template(), { text: "x", other: 1 }, "panel", { rewrite: true });
    expect((panel as { inputs: object }).inputs).toEqual({ text: "x", other: 1 });
    expect((panel as unknown as { activeModules: { name: string }[] }).activeModules.map((m) => m.name)).toEqual(["panelOnly"]);
  });
});
