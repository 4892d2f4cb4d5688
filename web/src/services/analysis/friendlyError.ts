// The texts shown to the author for a failed analysis, by kind of failure and operation.

export type AnalysisOperation = "scene_analysis" | "chapter_analysis" | "character_analysis";
export type ErrorCategory = "parse" | "timeout" | "rate_limit" | "network" | "not_found" | "content" | "concurrent" | "auth" | "default";

const CODE_CATEGORY: Record<string, ErrorCategory> = {
  platform_unavailable: "network",
  network_error: "network",
  cancelled: "default",
  rate_limit: "rate_limit",
  rate_limited: "rate_limit",
  timeout: "timeout",
  parse_error: "parse",
  invalid_response: "parse",
  auth_error: "auth",
  unauthorized: "auth",
};

const PATTERNS: [ErrorCategory, RegExp][] = [
  ["parse", /json|extract|parse|unexpected token|invalid response/i],
  ["timeout", /timeout|timed out|etimedout|aborted/i],
  ["rate_limit", /rate.?limit|429|too many request/i],
  ["network", /network|econnrefused|enotfound|fetch.?failed|failed to fetch/i],
  ["not_found", /not found|does not appear|not.+in any/i],
  ["content", /too little content|no.+content available|empty/i],
  ["concurrent", /already running|concurrent/i],
  ["auth", /unauthorized|401|api.?key|authentication|forbidden|403/i],
];

const SHARED: Partial<Record<ErrorCategory, string>> = {
  rate_limit: "Too many requests sent too quickly. Wait a moment, then try again.",
  network: "Could not reach the AI service. Check your connection and try again.",
  concurrent: "An analysis is already in progress. Wait for it to finish before starting another.",
  auth: "Your API key appears to be invalid or expired. Check your key in Settings.",
};

const TEXTS: Record<AnalysisOperation, Partial<Record<ErrorCategory, string>>> = {
  scene_analysis: {
    parse: "The AI returned an unexpected response. Try analyzing this scene again.",
    timeout: "This scene took too long to analyze. Try again — it usually works on a second attempt.",
    not_found: "This scene could not be located. Try closing and reopening the project.",
    content: "This scene does not have enough content to analyze yet.",
    default: "Something went wrong analyzing this scene. Try again.",
  },
  chapter_analysis: {
    parse: "The AI returned an unexpected response. Try analyzing this chapter again.",
    timeout: "This chapter took too long to analyze. Try again — longer chapters may need a moment.",
    not_found: "This chapter could not be located. Try closing and reopening the project.",
    content: "This chapter does not have enough content to analyze yet.",
    default: "Something went wrong analyzing this chapter. Try again.",
  },
  character_analysis: {
    parse: "The AI returned an unexpected response. Try analyzing this character again.",
    timeout: "This character took too long to analyze. Characters appearing in many scenes may need a moment.",
    not_found: "This character was not found in any analyzed scenes. Run scene analysis first, then try again.",
    content: "Not enough scene content available to analyze this character. Run scene analysis first.",
    default: "Something went wrong analyzing this character. Try again.",
  },
};

export type AnalysisFailure = string | { code?: unknown; message?: unknown } | null | undefined;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;

export function classifyAIError(error: AnalysisFailure | unknown): ErrorCategory {
  if (error === null || error === undefined || error === "") return "default";
  let text: string | null = null;
  if (isRecord(error)) {
    if (typeof error.code === "string" && error.code in CODE_CATEGORY) return CODE_CATEGORY[error.code]!;
    if (typeof error.message === "string") text = error.message;
  } else if (typeof error === "string") text = error;
  if (text === null) return "default";
  return PATTERNS.find(([, re]) => re.test(text!))?.[0] ?? "default";
}

export function friendlyError(error: AnalysisFailure | unknown, operationType: AnalysisOperation | string = "scene_analysis"): string {
  const category = classifyAIError(error);
  const op: AnalysisOperation = operationType in TEXTS ? (operationType as AnalysisOperation) : "scene_analysis";
  const technical = isRecord(error) ? `[${typeof error.code === "string" ? error.code : "no-code"}] ${String(error.message ?? "")}` : String(error ?? "");
  console.warn(`[AI] ${op} ${category}:`, technical);
  return TEXTS[op][category] ?? SHARED[category] ?? TEXTS[op].default!;
}
