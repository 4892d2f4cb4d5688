import { describe, expect, it } from "vitest";

import { contentFingerprint } from "./fs";

describe("content fingerprints", () => {
  // The same vectors as the native side's: size in UTF-8 bytes and 32-bit FNV-1a.
  it.each([
    ["", "0:811c9dc5"],
    ["a", "1:e40c292c"],
    ["foobar", "6:bf9cf968"],
    ["Chapter één", "13:388de750"],
  ])("%j → %s", (text, fingerprint) => {
    expect(contentFingerprint(text)).toBe(fingerprint);
  });

  it("tells a one-character change", () => {
    expect(contentFingerprint("Snow fell.")).not.toBe(contentFingerprint("Snow fell!"));
  });
});
