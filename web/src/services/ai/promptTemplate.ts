// The shape of an AI engine prompt template, its validation, and the assembly of a template
// with the runtime inputs, the surface and the author's permissions into a prompt payload.

export const SURFACE = Object.freeze({ INLINE: "inline", PANEL: "panel", CONTEXTUAL: "contextual" } as const);
export type Surface = (typeof SURFACE)[keyof typeof SURFACE];
const SURFACES: readonly Surface[] = [SURFACE.INLINE, SURFACE.PANEL, SURFACE.CONTEXTUAL];

export const REQUIRED_SECTIONS = [
  "systemConstraints",
  "userIntentInterpretation",
  "inputPayload",
  "outputRequirements",
  "safetyRules",
  "errorHandling",
  "surfaceAdaptation",
] as const;

export interface OptionalModule {
  requiredPermission?: string;
  requiredInputs?: string[];
  allowedSurfaces?: string[];
  [key: string]: unknown;
}

export interface TemplateDefinition {
  id: string;
  version: string;
  minEngineVersion: string;
  systemConstraints: unknown;
  userIntentInterpretation: unknown;
  inputPayload: { required?: string[]; requiredPermissions?: string[]; [key: string]: unknown };
  outputRequirements: unknown;
  safetyRules: unknown;
  errorHandling: unknown;
  surfaceAdaptation: Record<Surface, { allowedInputs?: string[]; [key: string]: unknown }>;
  optionalModules?: OptionalModule[];
}

export class TemplateValidationError extends Error {
  constructor(
    readonly field: string,
    readonly reason: string,
  ) {
    super(`Template validation failed — ${field}: ${reason}`);
    this.name = "TemplateValidationError";
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const nonEmptyText = (value: unknown) => typeof value === "string" && value !== "";

export function validateTemplate(template: unknown): true {
  if (!isRecord(template)) throw new TemplateValidationError("template", "must be a non-null object");
  if (!nonEmptyText(template.id)) throw new TemplateValidationError("id", "must be a non-empty string");
  if (!nonEmptyText(template.version)) throw new TemplateValidationError("version", "must be a non-empty semver string");
  if (!nonEmptyText(template.minEngineVersion)) throw new TemplateValidationError("minEngineVersion", "must be a non-empty semver string");
  for (const section of REQUIRED_SECTIONS) {
    if (template[section] === undefined || template[section] === null) throw new TemplateValidationError(section, "section is required");
  }
  const adaptation = template.surfaceAdaptation;
  if (!isRecord(adaptation)) throw new TemplateValidationError("surfaceAdaptation", "must be an object with inline, panel, and contextual keys");
  for (const surface of SURFACES) {
    if (!adaptation[surface]) throw new TemplateValidationError(`surfaceAdaptation.${surface}`, "each interaction surface must be defined");
  }
  return true;
}

/** Validates a definition and answers it frozen; how a feature declares its template. */
export function createTemplate<T extends TemplateDefinition>(definition: T): Readonly<T> {
  validateTemplate(definition);
  return Object.freeze(definition);
}

const SUGGESTED_ACTIONS: Record<string, string> = {
  missing_input: "Provide the required input and retry",
  insufficient_permission: "Enable the required permission in settings and retry",
  ambiguous_request: "Clarify the request and retry",
  constraint_violation: "Modify the request to comply with system constraints",
};

export interface ErrorPayload {
  type: "error";
  templateId: string;
  templateVersion: string;
  errorType: string;
  message: string;
  details: Record<string, unknown>;
  suggestedAction: string;
}

export function buildErrorResponse(
  template: Partial<TemplateDefinition> | null | undefined,
  errorType: string,
  message: string,
  details: Record<string, unknown> = {},
): ErrorPayload {
  return {
    type: "error",
    templateId: template?.id ?? "unknown",
    templateVersion: template?.version ?? "unknown",
    errorType,
    message,
    details,
    suggestedAction: SUGGESTED_ACTIONS[errorType] ?? "Review the error details and retry",
  };
}

export interface PromptPayload {
  type: "prompt";
  templateId: string;
  templateVersion: string;
  surface: Surface;
  system: unknown;
  intent: unknown;
  inputs: Record<string, unknown>;
  outputRequirements: unknown;
  safetyRules: unknown;
  errorHandling: unknown;
  surfaceConfig: Record<string, unknown>;
  activeModules: OptionalModule[];
  permissions: Record<string, unknown>;
}

const present = (inputs: Record<string, unknown>, name: string) => inputs[name] !== undefined && inputs[name] !== null;

export function buildPrompt(
  template: TemplateDefinition,
  inputs: Record<string, unknown>,
  surface: string,
  permissions: Record<string, unknown>,
): PromptPayload | ErrorPayload {
  validateTemplate(template);
  if (!SURFACES.includes(surface as Surface)) throw new TemplateValidationError("surface", `must be one of: ${SURFACES.join(", ")}`);
  if (!isRecord(permissions)) throw new TemplateValidationError("permissions", "must be a non-null object");
  for (const name of template.inputPayload.required ?? []) {
    if (!present(inputs, name)) {
      return buildErrorResponse(template, "missing_input", `Required input "${name}" is missing`, { requiredInput: name });
    }
  }
  for (const name of template.inputPayload.requiredPermissions ?? []) {
    if (!permissions[name]) {
      return buildErrorResponse(template, "insufficient_permission", `Permission "${name}" is required but not granted`, { requiredPermission: name });
    }
  }
  const surfaceConfig = template.surfaceAdaptation[surface as Surface];
  const activeModules = (template.optionalModules ?? []).filter(
    (module) =>
      (!module.requiredPermission || !!permissions[module.requiredPermission]) &&
      (!module.requiredInputs || module.requiredInputs.every((name) => present(inputs, name))) &&
      (!module.allowedSurfaces || module.allowedSurfaces.includes(surface)),
  );
  const allowed = surfaceConfig.allowedInputs;
  const surfaceInputs = allowed
    ? Object.fromEntries(allowed.filter((name) => inputs[name] !== undefined).map((name) => [name, inputs[name]]))
    : inputs;
  return {
    type: "prompt",
    templateId: template.id,
    templateVersion: template.version,
    surface: surface as Surface,
    system: template.systemConstraints,
    intent: template.userIntentInterpretation,
    inputs: surfaceInputs,
    outputRequirements: template.outputRequirements,
    safetyRules: template.safetyRules,
    errorHandling: template.errorHandling,
    surfaceConfig,
    activeModules,
    permissions,
  };
}
