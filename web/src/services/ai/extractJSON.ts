// Cuts the JSON value out of a model's reply: a ladder of strategies from strict to forgiving,
// with a report of what was tried and why each attempt failed.
import JSON5 from "json5";
import { errorMessage as messageOf } from "../../platform/errors";

export interface StructuralFault {
  error: string;
  pos: number;
}

export interface ExtractionDiagnostics {
  strategies_tried: string[];
  errors: Record<string, string>;
  response_length: number;
  structural_error: StructuralFault | null;
  repair_changed: boolean;
  nuclear_changed: boolean;
}

export interface ExtractionResult {
  result: object | null;
  diagnostics: ExtractionDiagnostics;
}

const INVISIBLE = /[\u00AD\u0600-\u0605\u061C\u06DD\u070F\u08E2\u180E\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\u206A-\u206F\uFEFF\uFFF9-\uFFFB\u2028\u2029]/g;

/** Removes invisible format characters, straightens typographic quotes, trims. */
export function cleanReply(raw: string): string {
  return raw
    .replace(INVISIBLE, "")
    .replace(/\u00A0/g, " ")
    .replace(/[\u201C\u201D\u201F\u2033\u2036]/g, '"')
    .replace(/[\u2018\u2019\u201B\u2032\u2035]/g, "'")
    .trim();
}

const isContainer = (value: unknown): value is object => typeof value === "object" && value !== null;

class Attempts {
  readonly errors: Record<string, string> = {};

  parse(text: string, tag: string): object | null {
    try {
      const value: unknown = JSON.parse(text);
      return isContainer(value) ? value : null;
    } catch (error) {
      this.errors[tag] = messageOf(error);
      return null;
    }
  }

  /** The bracket and brace spans of the text. */
  brace(text: string, tag: string): object | null {
    const open = text.indexOf("{");
    const close = text.lastIndexOf("}");
    const arrOpen = text.indexOf("[");
    const arrClose = text.lastIndexOf("]");
    if (open >= 0 && close > open) {
      if (arrOpen >= 0 && arrOpen < open && arrClose > arrOpen) {
        const found = this.parse(text.slice(arrOpen, arrClose + 1), `${tag}-arr`);
        if (found) return found;
      }
      return this.parse(text.slice(open, close + 1), tag);
    }
    if (arrOpen >= 0 && arrClose > arrOpen) return this.parse(text.slice(arrOpen, arrClose + 1), `${tag}-arr`);
    return null;
  }

  fence(text: string, tag: string): object | null {
    const inner = fenceInner(text);
    if (inner === null) return null;
    return this.parse(inner, tag) ?? this.brace(inner, `${tag}-brace`);
  }

  /** Direct, fence (tagged with the prefix and "-fence") and brace on one text; a null prefix skips the fence. */
  all(text: string, directTag: string, fencePrefix: string | null, braceTag: string): object | null {
    return this.parse(text, directTag) ?? (fencePrefix === null ? null : this.fence(text, `${fencePrefix}-fence`)) ?? this.brace(text, braceTag);
  }
}

/** The text between the first run of three backticks (optionally "json") and the last one. */
function fenceInner(text: string): string | null {
  const start = text.indexOf("```");
  if (start < 0) return null;
  let from = start + 3;
  if (text.startsWith("json", from)) from += 4;
  const end = text.lastIndexOf("```");
  if (end < from) return null;
  return text.slice(from, end).trim();
}

const JSON_ESCAPES = new Set(['"', "\\", "/", "b", "f", "n", "r", "t", "u"]);
const STRING_END_FOLLOWERS = new Set([",", ":", "}", "]"]);
const hex4 = (code: number) => `\\u${code.toString(16).padStart(4, "0")}`;

/** Trailing commas, bad escapes, raw control characters and stray quotes inside the brace span. */
export function repairJson(text: string): string {
  const open = text.indexOf("{");
  const close = text.lastIndexOf("}");
  if (open < 0 || close <= open) return text;
  const span = text.slice(open, close + 1).replace(/,(\s*[}\]])/g, "$1");
  let out = "";
  let inString = false;
  for (let i = 0; i < span.length; i++) {
    const ch = span[i]!;
    if (!inString) {
      out += ch;
      if (ch === '"') inString = true;
      continue;
    }
    if (ch === "\\") {
      const next = span[i + 1];
      if (next === undefined) continue;
      if (JSON_ESCAPES.has(next)) out += ch + next;
      else out += escapeStringChar(next);
      i++;
      continue;
    }
    if (ch === '"') {
      let j = i + 1;
      while (j < span.length && " \t\n\r".includes(span[j]!)) j++;
      if (j >= span.length || STRING_END_FOLLOWERS.has(span[j]!)) {
        out += ch;
        inString = false;
      } else out += '\\"';
      continue;
    }
    out += escapeStringChar(ch);
  }
  return text.slice(0, open) + out + text.slice(close + 1);
}

function escapeStringChar(ch: string): string {
  if (ch === "\n") return "\\n";
  if (ch === "\r") return "\\r";
  if (ch === "\t") return "\\t";
  const code = ch.charCodeAt(0);
  if (code < 0x20 || code === 0x2028 || code === 0x2029) return hex4(code);
  return ch;
}

/** Outside strings every character above U+007E goes; inside strings it becomes an escape. */
export function escapeNonAscii(text: string): string {
  let out = "";
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    const code = text.charCodeAt(i);
    if (inString && ch === "\\") {
      out += ch + (text[i + 1] ?? "");
      i++;
      continue;
    }
    if (ch === '"') inString = !inString;
    if (code > 0x7e) {
      if (inString) out += hex4(code);
      continue;
    }
    out += ch;
  }
  return out;
}

/** The first nesting fault of a text, or null when it is balanced. */
export function findStructuralError(text: string): StructuralFault | null {
  const stack: { ch: string; pos: number }[] = [];
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (inString) {
      if (ch === "\\") i++;
      else if (ch === '"') inString = false;
      continue;
    }
    if (ch === '"') inString = true;
    else if (ch === "{" || ch === "[") stack.push({ ch, pos: i });
    else if (ch === "}" || ch === "]") {
      const top = stack.pop();
      if (!top) return { error: `Unexpected '${ch}' with no matching opener`, pos: i };
      const expected = top.ch === "{" ? "}" : "]";
      if (ch !== expected) return { error: `Mismatched closer: found '${ch}' but expected '${expected}' to close '${top.ch}' at ${top.pos}`, pos: i };
    }
  }
  const last = stack[stack.length - 1];
  return last ? { error: `Unclosed '${last.ch}' opened at position ${last.pos}`, pos: last.pos } : null;
}

const swapAt = (text: string, pos: number) => text.slice(0, pos) + (text[pos] === "}" ? "]" : "}") + text.slice(pos + 1);
const atCloser = (text: string, fault: StructuralFault | null): fault is StructuralFault =>
  fault !== null && (text[fault.pos] === "}" || text[fault.pos] === "]");

const emptyDiagnostics = (): ExtractionDiagnostics => ({
  strategies_tried: [],
  errors: {},
  response_length: 0,
  structural_error: null,
  repair_changed: false,
  nuclear_changed: false,
});

export function extractJSONWithDiagnostics(raw: unknown): ExtractionResult {
  if (typeof raw !== "string" || raw === "") return { result: null, diagnostics: emptyDiagnostics() };
  const text = cleanReply(raw);
  const attempts = new Attempts();
  const tried: string[] = [];
  const diagnostics = (extra: Partial<ExtractionDiagnostics> = {}): ExtractionDiagnostics => ({
    ...emptyDiagnostics(),
    strategies_tried: tried,
    errors: attempts.errors,
    response_length: text.length,
    ...extra,
  });
  const won = (result: object, extra: Partial<ExtractionDiagnostics> = {}) => ({ result, diagnostics: diagnostics(extra) });

  tried.push("direct");
  let found = attempts.parse(text, "direct");
  if (found) return won(found);
  tried.push("fence");
  found = attempts.fence(text, "fence");
  if (found) return won(found);
  tried.push("brace");
  found = attempts.brace(text, "brace");
  if (found) return won(found);

  let repairChanged = false;
  if (text.indexOf("{") >= 0 && text.lastIndexOf("}") > text.indexOf("{")) {
    const repaired = repairJson(text);
    repairChanged = repaired !== text;
    if (repairChanged) {
      tried.push("repair");
      found = attempts.all(repaired, "repair-direct", "repair", "repair-brace");
      if (found) return won(found, { repair_changed: true });
    }
  }

  tried.push("structural");
  const structuralError = findStructuralError(text);
  const candidates: [string, string | null][] = [
    ["", text],
    ["fence", fenceInner(text)],
    ["brace", text.indexOf("{") >= 0 && text.lastIndexOf("}") > text.indexOf("{") ? text.slice(text.indexOf("{"), text.lastIndexOf("}") + 1) : null],
  ];
  for (const [name, candidate] of candidates) {
    if (candidate === null) continue;
    const fault = findStructuralError(candidate);
    if (!atCloser(candidate, fault)) continue;
    const tag = name ? `struct-fix-${name}` : "struct-fix";
    const swapped = swapAt(candidate, fault.pos);
    found = attempts.all(swapped, tag, tag, `${tag}-brace`);
    if (!found) {
      const second = findStructuralError(swapped);
      if (atCloser(swapped, second)) {
        const tag2 = name ? `struct-fix-2-${name}` : "struct-fix-2";
        found = attempts.all(swapAt(swapped, second.pos), tag2, null, `${tag2}-brace`);
      }
    }
    if (found) {
      console.warn(`[extractJSON] ✅ Structural fix (${name || "trimmed"}): swapped '${candidate[fault.pos]}' at position ${fault.pos}`);
      return won(found, { structural_error: structuralError, repair_changed: repairChanged });
    }
  }

  const escaped = escapeNonAscii(text);
  const nuclearChanged = escaped !== text;
  if (nuclearChanged) {
    tried.push("nuclear");
    found = attempts.parse(escaped, "nuclear-direct") ?? attempts.brace(escaped, "nuclear-brace");
    if (found) return won(found, { repair_changed: repairChanged, nuclear_changed: true });
  }

  tried.push("lenient");
  try {
    const value: unknown = JSON5.parse(text);
    if (isContainer(value)) {
      console.warn("[extractJSON] The reply was not strict JSON; read it leniently.");
      return won(value, { repair_changed: repairChanged, nuclear_changed: nuclearChanged });
    }
  } catch (error) {
    attempts.errors.lenient = messageOf(error);
  }

  const report = Object.entries(attempts.errors).map(([tag, message]) => `  ${tag}: ${message}`);
  console.warn(`[extractJSON] ❌ All strategies failed (${text.length} chars).\n${report.join("\n")}`);
  return { result: null, diagnostics: diagnostics({ structural_error: structuralError, repair_changed: repairChanged, nuclear_changed: nuclearChanged }) };
}

export function extractJSON(raw: unknown): object | null {
  return extractJSONWithDiagnostics(raw).result;
}
