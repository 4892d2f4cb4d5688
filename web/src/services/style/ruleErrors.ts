// The failure record every style-engine rule returns instead of throwing.

export interface RuleError {
  valid: false;
  error: { type: "error"; errorType: string; message: string; suggestedAction: string };
}
export type RuleResult<T = object> = ({ valid: true } & T) | RuleError;

export const ruleError = (errorType: string, message: string, suggestedAction: string): RuleError => ({
  valid: false,
  error: { type: "error", errorType, message, suggestedAction },
});

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
