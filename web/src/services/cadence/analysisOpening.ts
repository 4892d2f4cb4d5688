// The opening every cadence analysis shares, and the number formats of their messages.
import type { AnalysisFlag, AnalysisOutcome, Finding } from "./advisoryEngine";
import type { SignalScene } from "./ecm";

export interface AnalysisTexts {
  domain: string;
  analysisType: string;
  invalidInput: string;
  missingMetadata: string;
  noScenes: string;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Runs `detect` over the input's scenes after the shared checks; findings get domain and type. */
export function runAnalysis(input: unknown, texts: AnalysisTexts, detect: (scenes: SignalScene[]) => Finding[]): AnalysisOutcome {
  if (!isRecord(input)) return { status: "halted", advisories: [], flags: [{ severity: "error", code: "invalid_input", message: texts.invalidInput }] };
  const flags: AnalysisFlag[] = [];
  const meta = input.narrativeMetadata;
  if (!isRecord(meta)) flags.push({ severity: "warning", code: "missing_narrative_metadata", message: texts.missingMetadata });
  const scenes = isRecord(meta) && Array.isArray(meta.scenes) ? meta.scenes : [];
  if (scenes.length === 0) {
    flags.push({ severity: "info", code: "no_scene_data", message: texts.noScenes });
    return { status: "completed", advisories: [], flags };
  }
  const findings = detect(scenes.filter(isRecord) as SignalScene[]);
  return { status: "completed", advisories: findings.map((f) => ({ ...f, domain: texts.domain, analysisType: texts.analysisType })), flags };
}

/** Two decimals; an exact tie goes away from zero. */
export const fixed2 = (x: number): string => x.toFixed(2);
/** The shortest decimal that reads back to the same number, never in exponent form. */
export function shortest(x: number): string {
  const text = String(x);
  const m = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!m) return text;
  const [, sign, lead, rest = "", exp] = m;
  const digits = lead! + rest;
  const e = Number(exp);
  return e < 0 ? `${sign}0.${"0".repeat(-e - 1)}${digits}` : sign + digits.padEnd(e + 1, "0");
}
/** part ÷ whole as a whole percentage, halves up; multiplied first so that exact halves stay exact. */
export const percent = (part: number, whole: number): string => String(Math.round((part * 100) / whole));
export const quote = (v: unknown): string => `"${String(v)}"`;
export const hasNumber = (v: unknown): v is number => typeof v === "number";
