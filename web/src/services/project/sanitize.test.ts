// @vitest-environment jsdom
// The sanitiser under a complete DOM (happy-dom lets DOMPurify remove nothing).
import { describe, expect, it } from "vitest";

import { markdownToHtml, sanitizeHtml } from "./markdown";

describe("sanitizeHtml", () => {
  it.each([
    ['<p>a<script>alert(1)</script>b</p>', "<p>ab</p>"],
    ['<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['<a href="javascript:alert(1)">x</a>', "<a>x</a>"],
    ['<p><em>kept</em> <strong>as is</strong></p>', "<p><em>kept</em> <strong>as is</strong></p>"],
    ['<div data-ornament-id="fleuron-1" data-type="ornament"></div>', '<div data-ornament-id="fleuron-1" data-type="ornament"></div>'],
  ])("%s", (input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });

  it("cleans HTML that a scene file's Markdown carries", () => {
    expect(markdownToHtml('Text <img src="x" onerror="steal()"> more')).toBe('<p>Text <img src="x"> more</p>');
  });
});
