import { describe, expect, it, vi } from "vitest";

import { PIECE_CHARS } from "./bridge";
import { contentFingerprint, contentFingerprintInTurns, FINGERPRINT_STEP } from "./fs";

// The fingerprint worked out from the encoder's bytes, as the native side does from the file's.
function fromBytes(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return `${bytes.length}:${hash.toString(16).padStart(8, "0")}`;
}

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

  it("counts every character as its UTF-8 bytes, a lone surrogate as the encoder writes it, in one go and in turns", async () => {
    const long = `${"a".repeat(PIECE_CHARS - 1)}😀${"ß".repeat(PIECE_CHARS)}“”\ud800x\udc00${"é😀".repeat(1000)}\ud83d`;
    for (const text of ["ß€😀", "a\ud800b", "\udc00", "end\ud83d", "\ud83d\ud83d\ude00", long]) {
      expect(contentFingerprint(text)).toBe(fromBytes(text));
      expect(await contentFingerprintInTurns(text)).toBe(fromBytes(text));
    }
    // A long text worked out in turns is answered again at once, and still rightly after a change.
    const changed = `${long.slice(0, -1)}!`;
    expect(contentFingerprint(long)).toBe(fromBytes(long));
    expect(contentFingerprint(changed)).toBe(fromBytes(changed));
  });

  it("hashes nothing in the caller's task and looks at the clock after every step, with the same value", async () => {
    const text = `${"Ünter".repeat(PIECE_CHARS / 4)}😀`;
    const read = vi.spyOn(String.prototype, "charCodeAt");
    const clock = vi.spyOn(performance, "now");
    try {
      const fingerprint = contentFingerprintInTurns(text);
      expect(read).not.toHaveBeenCalled();
      expect(await fingerprint).toBe(fromBytes(text));
      expect(clock.mock.calls.length).toBeGreaterThanOrEqual(Math.floor(text.length / FINGERPRINT_STEP));
    } finally {
      read.mockRestore();
      clock.mockRestore();
    }
  });
});
