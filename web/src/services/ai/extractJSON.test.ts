import { describe, expect, it, vi } from "vitest";
import { extractJSON, extractJSONWithDiagnostics, findStructuralError } from "./extractJSON";

describe("extractJSON", () => {
  it("reads a fenced block after prose with the fence strategy", () => {
    const { result, diagnostics } = extractJSONWithDiagnostics('Here you go:\n```json\n{"a": 1}\n```\nThanks');
    expect(result).toEqual({ a: 1 });
    expect(diagnostics.strategies_tried).toEqual(["direct", "fence"]);
    expect(Object.keys(diagnostics.errors)).toEqual(["direct"]);
  });

  it("repairs a trailing comma, bad escapes, raw line feeds and an inner quote", () => {
    const { result, diagnostics } = extractJSONWithDiagnostics('{"a": "say \\q "hi" now\nok", "b": [1, 2,],}');
    expect(result).toEqual({ a: 'say q "hi" now\nok', b: [1, 2] });
    expect(diagnostics.strategies_tried).toEqual(["direct", "fence", "brace", "repair"]);
    expect(diagnostics.repair_changed).toBe(true);
  });

  it("swaps a mismatched closer and names the fault", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const text = '{"list": [1, 2}, "x": 3}';
    const { result, diagnostics } = extractJSONWithDiagnostics(text);
    expect(result).toEqual({ list: [1, 2], x: 3 });
    expect(diagnostics.strategies_tried).toContain("structural");
    expect(diagnostics.structural_error).toEqual({ error: "Mismatched closer: found '}' but expected ']' to close '[' at 9", pos: 14 });
  });

  it.each([
    ["an unclosed brace", '{"a": 1', null],
    ["a bare number", "42", null],
    ["single-quoted keys (lenient only)", "{'a': 1}", { a: 1 }],
    ["a top-level array", "[1, 2]", [1, 2]],
    ["typographic quotes around keys", "{\u201Ca\u201D: 1}", { a: 1 }],
    ["zero-width spaces and a no-break space", "\u200B{\"a\":\u00A01}\uFEFF", { a: 1 }],
    ["non-ASCII outside strings", '{"a": 1}\u00E9'.replace("}", "\u00E9}"), { a: 1 }],
  ])("%s", (_name, text, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(extractJSON(text)).toEqual(expected);
  });

  it("answers null with empty diagnostics for anything but non-empty text", () => {
    for (const value of [undefined, null, 5, ""]) {
      expect(extractJSONWithDiagnostics(value)).toEqual({
        result: null,
        diagnostics: { strategies_tried: [], errors: {}, response_length: 0, structural_error: null, repair_changed: false, nuclear_changed: false },
      });
    }
  });

  it("reports the total failure with the first structural fault", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { result, diagnostics } = extractJSONWithDiagnostics('{"a": [1, 2');
    expect(result).toBeNull();
    expect(diagnostics.structural_error).toEqual({ error: "Unclosed '[' opened at position 6", pos: 6 });
    expect(diagnostics.strategies_tried.at(-1)).toBe("lenient");
    expect(warn.mock.calls.some((c) => String(c[0]).startsWith("[extractJSON] ❌ All strategies failed (11 chars)."))).toBe(true);
  });

  it.each([
    ["}", { error: "Unexpected '}' with no matching opener", pos: 0 }],
    ['{"a": "}"}', null],
    ['{"a": "\\"]"}', null],
  ])("finds the nesting fault of %s", (text, fault) => {
    expect(findStructuralError(text)).toEqual(fault);
  });
});
