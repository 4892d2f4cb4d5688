import { describe, expect, it } from "vitest";
import { errorMessage } from "./errors";

describe("errorMessage", () => {
  it.each([
    ["a text", "disk full", "disk full"],
    ["an error", new Error("boom"), "boom"],
    ["an error record", { code: "http_500", message: "Server error", retryable: true }, "Server error"],
    ["an object without a message", { kind: "invalid_path", detail: "x" }, '{"kind":"invalid_path","detail":"x"}'],
    ["a number", 7, "7"],
    ["nothing", undefined, "undefined"],
  ])("of %s", (_label, error, expected) => {
    expect(errorMessage(error)).toBe(expected);
  });

  it.each([
    ["a text", "disk full", "disk full"],
    ["an error", new Error("boom"), "boom"],
    ["an error without a message", new Error(""), "Unknown error"],
    ["an empty text", "", "Unknown error"],
    ["an empty object", {}, "Unknown error"],
    ["null", null, "Unknown error"],
    ["nothing", undefined, "Unknown error"],
  ])("of %s, with a fallback", (_label, error, expected) => {
    expect(errorMessage(error, "Unknown error")).toBe(expected);
  });
});
