import { describe, expect, it } from "vitest";
import { parseChangelog, parseFullChangelog, renderChangelog } from "./changelog";

const LOG = [
  "# Changelog",
  "",
  "## 0.3.15",
  "",
  "### Fixes",
  "",
  "- **Lead in.** A <tag> & more",
  "- second",
  "",
  "## v0.3.14",
  "plain paragraph",
  "## [0.3.13] - 2026-01-01",
  "- thirteen",
  "## 0.3.12 2026-01-01",
  "- twelve",
].join("\n");

describe("changelog sections", () => {
  const cases: [string, string, string | null][] = [
    ["bare heading", "0.3.15", "### Fixes\n\n- **Lead in.** A <tag> & more\n- second"],
    ["heading with a v", "0.3.14", "plain paragraph"],
    ["bracketed heading with a date", "0.3.13", "- thirteen"],
    ["bare version followed by a date", "0.3.12", null],
    ["a prefix of a version", "0.3.1", null],
    ["a longer version", "0.3.150", null],
  ];
  it.each(cases)("%s", (_name, version, expected) => {
    expect(parseChangelog(LOG, version)).toBe(expected);
    expect(parseChangelog(LOG.replace(/\n/g, "\r\n"), version)).toBe(expected);
  });

  it("drops the title for the whole changelog, with LF and CR LF alike", () => {
    const lf = parseFullChangelog(LOG);
    expect(lf?.startsWith("## 0.3.15")).toBe(true);
    expect(renderChangelog(parseFullChangelog(LOG.replace(/\n/g, "\r\n")))).toBe(renderChangelog(lf));
    expect(parseFullChangelog("# Changelog\r\n\r\n")).toBeNull();
    expect(parseFullChangelog("")).toBeNull();
  });
});

describe("renderChangelog", () => {
  it("escapes, bolds, and gives every blank-separated item its own list", () => {
    expect(renderChangelog("- **Lead in.** A <tag> & more\n- second\n\n- alone")).toBe(
      [
        "<ul>",
        "<li><strong>Lead in.</strong> A &lt;tag&gt; &amp; more</li>",
        "<li>second</li>",
        "</ul>",
        "<ul>",
        "<li>alone</li>",
        "</ul>",
      ].join("\n"),
    );
  });

  const lines: [string, string][] = [
    ["## 0.3.15", "<h2>v0.3.15</h2>"],
    ["### Fixes", "<h3>Fixes</h3>"],
    ["an **unmatched pair", "<p>an **unmatched pair</p>"],
    ["* starred item", "<p>* starred item</p>"],
    ["   - indented item", "<ul>\n<li>indented item</li>\n</ul>"],
    ["#### deep", "<p>#### deep</p>"],
  ];
  it.each(lines)("renders %j", (line, html) => {
    expect(renderChangelog(line)).toBe(html);
  });

  it("gives nothing for nothing", () => {
    expect(renderChangelog("")).toBe("");
    expect(renderChangelog(null)).toBe("");
  });
});
