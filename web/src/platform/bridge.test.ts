import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { KEPT_TEXT_GONE, KeptText, PIECE_CHARS, invoke, invokePlugin } from "./bridge";
import { type Splice, applySplices } from "../utils/textSplice";
import type { HostKit } from "./bridge";
import { readTextFile, writeTextFileAtomic } from "./fs";
import { recordingHost } from "../test/recordingHost";


const headerOf = (message: string) => JSON.parse(/^piece (\{[^\n]*\})\n/.exec(message)![1]!) as { call: number; index: number; last: boolean };
const bodyOf = (message: string) => message.slice(message.indexOf("\n") + 1);

let saved: HostKit | undefined;
beforeEach(() => {
  saved = window.hostkit;
});
afterEach(() => {
  window.hostkit = saved;
});

describe("the bridge's long calls", () => {
  it("sends a short call whole and a long one as ordered pieces that join into the same JSON text", async () => {
    const { host, posted } = recordingHost();
    window.hostkit = host;
    await expect(invoke("plugin:fs|exists", { path: "/p", skipped: undefined })).resolves.toBe("done");
    expect(posted).toEqual([JSON.stringify({ cmd: "plugin:fs|exists", args: { path: "/p" } })]);

    // A surrogate pair across the place a piece would end, quotes, controls, and a long value inside an array.
    const contents = `${"a".repeat(PIECE_CHARS - 1)}😀"\\\n\u0001 “Ein Fluß” ${"b".repeat(PIECE_CHARS * 2)}\ud800 end`;
    const cases: [string, Record<string, unknown>][] = [
      ["plugin:fs|write_text_file_atomic", { path: "/p/scene.md", contents, expect: "12:abc" }],
      ["journal_write", { project: "/p", scene: "s1", html: `<p>${contents}</p>`, seq: 4 }],
      ["nested", { before: [{ path: "/p/1.md", contents, skip: undefined }, { html: "short", f: () => 1 }, undefined], n: 1 }],
      ["deeper", { a: { b: { c: { d: { e: { f: { g: contents } } } } } }, when: new Date(0), none: null }],
    ];
    for (const [cmd, args] of cases) {
      posted.length = 0;
      const stringify = vi.spyOn(JSON, "stringify");
      await expect(invoke(cmd, args)).resolves.toBe("done");
      // No long text was escaped in one go: the page is held a piece at a time.
      const longest = Math.max(...stringify.mock.results.map((r) => (typeof r.value === "string" ? r.value.length : 0)));
      stringify.mockRestore();
      if (cmd !== "deeper") expect(longest).toBeLessThan(PIECE_CHARS * 2);
      expect(posted.length).toBeGreaterThan(2);
      const headers = posted.map(headerOf);
      expect(new Set(headers.map((h) => h.call)).size).toBe(1);
      expect(headers.map((h) => h.index)).toEqual(posted.map((_, i) => i));
      expect(headers.map((h) => h.last)).toEqual(posted.map((_, i) => i === posted.length - 1));
      for (const message of posted) {
        const body = bodyOf(message);
        expect(body.length).toBeLessThanOrEqual(PIECE_CHARS);
        const end = body.charCodeAt(body.length - 1);
        expect(end >= 0xd800 && end <= 0xdbff).toBe(false);
      }
      expect(posted.map(bodyOf).join("")).toBe(JSON.stringify({ cmd, args }));
    }
  });

  it("keeps the page's order: a call made while a long one is sent goes after its last piece", async () => {
    const answered: string[] = [];
    const { host, posted } = recordingHost(({ cmd }) => {
      answered.push(cmd);
      return cmd;
    });
    window.hostkit = host;
    const long = invoke("first", { contents: "x".repeat(PIECE_CHARS * 3) });
    const small = invoke("second", { path: "/p" });
    const another = invoke("third", { contents: "y".repeat(PIECE_CHARS * 2) });
    await expect(Promise.all([long, small, another])).resolves.toEqual(["first", "second", "third"]);
    expect(answered).toEqual(["first", "second", "third"]);
    const second = posted.findIndex((m) => m.startsWith('{"cmd":"second"'));
    expect(headerOf(posted[second - 1]!).last).toBe(true);
    expect(posted.slice(0, second).every((m) => m.startsWith("piece "))).toBe(true);
    // Once nothing waits, a short call goes at once again.
    posted.length = 0;
    const now = invoke("fourth", {});
    expect(posted).toEqual(['{"cmd":"fourth","args":{}}']);
    await now;
  });

  it("rejects the call with the program's answer when a piece is refused, and goes on with the next", async () => {
    const { host, posted } = recordingHost();
    const post = host.post!;
    let refuse = true;
    host.post = async (message) => {
      if (refuse && message.startsWith("piece ") && headerOf(message).index === 1) {
        refuse = false;
        throw "invalid message on the command channel: piece 2 of call 1 came without the piece before it; the call is dropped";
      }
      return post(message);
    };
    window.hostkit = host;
    await expect(invoke("write", { contents: "z".repeat(PIECE_CHARS * 8) })).rejects.toMatch(/came without the piece before it/);
    posted.length = 0;
    await expect(invoke("after", { path: "/p" })).resolves.toBe("done");
    expect(posted).toEqual(['{"cmd":"after","args":{"path":"/p"}}']);
  });

  it("refuses arguments that cannot be sent with the bridge's own words", async () => {
    window.hostkit = recordingHost().host;
    await expect(invoke("x", { n: 1n })).rejects.toMatch(/^hostkit\.invoke: the arguments of x cannot be sent: /);
  });
});

describe("a long text the program keeps", () => {
  // The program's side of `KeptTexts`: each kept text by slot, a change applied to the one it names.
  function keepingHost(refuse: (text: string) => string | null = () => null) {
    const kept = new Map<string, { id: number; text: string }>();
    const written: string[] = [];
    const files = new Map<string, string>();
    const { host, posted } = recordingHost(({ cmd, args }) => {
      if (cmd === "plugin:fs|read_text_file") {
        const text = files.get(args.path as string)!;
        const keep = args.$keep as { slot: string; as: number; over: number } | undefined;
        if (keep && text.length > keep.over) kept.set(keep.slot, { id: keep.as, text });
        return text;
      }
      const value = args.contents as string | { $long: Record<string, unknown> };
      let text = value as string;
      if (typeof value === "object") {
        const spec = value.$long as { slot: string; as: number; of?: number; changes?: Splice[]; text?: string; length?: number };
        if (spec.of !== undefined) {
          const base = kept.get(spec.slot);
          if (base?.id !== spec.of) throw `${KEPT_TEXT_GONE} (\`contents\`)`;
          text = applySplices(base.text, spec.changes!);
          expect(text.length).toBe(spec.length);
        } else text = spec.text!;
        kept.set(spec.slot, { id: spec.as, text });
      }
      const refusal = refuse(text);
      if (refusal) throw refusal;
      written.push(text);
      return null;
    });
    return { host, posted, kept, written, files };
  }
  const chars = (posted: string[]) => posted.reduce((n, m) => n + m.length, 0);
  const scene = "<p>Gulls — “late again”, said Ada. 😀</p>\n".repeat((PIECE_CHARS * 12) / 40);
  const typed = (at: number, what: string, text = scene) => text.slice(0, at) + what + text.slice(at);

  it("goes whole once, then as its change, and the program writes the whole text each time", async () => {
    const program = keepingHost();
    window.hostkit = program.host;
    const write = (contents: string) => invokePlugin("fs", "write_text_file_atomic", { path: "/p/a.md", contents: new KeptText("/p/a.md", contents) }, true);
    await write(scene);
    expect(chars(program.posted)).toBeGreaterThan(scene.length);
    // Each edit of the text before it: a letter in the middle, at the start, at the end, a stretch cut, the same text.
    const edits: ((text: string) => string)[] = [
      (t) => typed(t.length / 2, "q", t),
      (t) => typed(1, "q", t),
      (t) => typed(t.length, "q", t),
      (t) => t.slice(0, 100) + t.slice(4000),
      // A file's header field and a letter far into the text.
      (t) => "x" + typed(t.length / 3, "q", t).slice(1),
      (t) => t,
    ];
    let text = scene;
    for (const [i, edit] of edits.entries()) {
      text = edit(text);
      program.posted.length = 0;
      await write(text);
      expect(chars(program.posted), `edit ${i}`).toBeLessThan(5000);
      expect(program.written.at(-1)).toBe(text);
    }
    // Another file keeps its own text; a text all new goes whole.
    program.posted.length = 0;
    await invokePlugin("fs", "write_text_file_atomic", { path: "/p/b.md", contents: new KeptText("/p/b.md", scene) }, true);
    await write("x".repeat(scene.length));
    expect(chars(program.posted)).toBeGreaterThan(2 * scene.length);
    expect(program.written.slice(-2)).toEqual([scene, "x".repeat(scene.length)]);
  });

  it("builds a file's first write on the text the program kept of its read", async () => {
    const program = keepingHost();
    window.hostkit = program.host;
    const file = `---\nid: s1\nmodified: 2026-01-01\n---\n${scene}`;
    program.files.set("/p/long.md", file);
    program.files.set("/p/short.md", "a scene");
    expect(await readTextFile("/p/long.md", true)).toBe(file);
    expect(await readTextFile("/p/short.md", true)).toBe("a scene");
    // The first save: a header field and a letter typed far in.
    const saved = "---\nid: s1\nmodified: 2027-01-01\n---\n" + typed(scene.length / 2, "q");
    program.posted.length = 0;
    await writeTextFileAtomic("/p/long.md", saved);
    expect(chars(program.posted)).toBeLessThan(2000);
    expect(program.written.at(-1)).toBe(saved);
    // A program that no longer keeps the text it read refuses, and the write goes whole.
    program.files.set("/p/other.md", file);
    await readTextFile("/p/other.md", true);
    program.kept.delete("plugin:fs|write_text_file_atomic /p/other.md");
    program.posted.length = 0;
    await writeTextFileAtomic("/p/other.md", saved);
    expect(chars(program.posted)).toBeGreaterThan(scene.length);
    expect(program.written.at(-1)).toBe(saved);
    // A file read without asking to keep it: its first write goes whole.
    program.files.set("/p/import.md", file);
    await readTextFile("/p/import.md");
    program.posted.length = 0;
    await writeTextFileAtomic("/p/import.md", saved);
    expect(chars(program.posted)).toBeGreaterThan(scene.length);
    // A short file is not kept: its write sends the text.
    program.posted.length = 0;
    await writeTextFileAtomic("/p/short.md", "a scene, longer");
    expect(program.written.at(-1)).toBe("a scene, longer");
    expect(program.posted.join("")).toContain('"contents":"a scene, longer"');
  });

  it("goes whole again when the program no longer keeps it, or the call failed", async () => {
    let fail = false;
    const program = keepingHost(() => (fail ? "No space left on device" : null));
    window.hostkit = program.host;
    const write = (contents: string) => invokePlugin("fs", "write_text_file_atomic", { path: "/p/c.md", contents: new KeptText("/p/c.md", contents) }, true);
    await write(scene);
    // A new program (or page) keeps nothing: the change is refused and the call sent again whole.
    program.kept.clear();
    program.posted.length = 0;
    await write(typed(10, "q"));
    expect(program.written.at(-1)).toBe(typed(10, "q"));
    expect(chars(program.posted)).toBeGreaterThan(scene.length);
    // A failed call: the next goes whole.
    fail = true;
    await expect(write(typed(20, "q"))).rejects.toBe("No space left on device");
    fail = false;
    program.posted.length = 0;
    await write(typed(30, "q"));
    expect(chars(program.posted)).toBeGreaterThan(scene.length);
    expect(program.written.at(-1)).toBe(typed(30, "q"));
  });
});
