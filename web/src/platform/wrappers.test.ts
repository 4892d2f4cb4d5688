import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import * as platform from ".";

let host: FakeHostkit;

beforeEach(() => {
  host = installFakeHostkit();
});

afterEach(() => {
  uninstallFakeHostkit();
});

// [wrapper call, command name the native side must receive, argument object it must receive]
const cases: [string, () => Promise<unknown>, string, object][] = [
  ["exists", () => platform.exists("/p/a"), "plugin:fs|exists", { path: "/p/a" }],
  ["mkdir", () => platform.mkdir("/p/a"), "plugin:fs|mkdir", { path: "/p/a" }],
  ["mkdir recursive", () => platform.mkdir("/p/a", { recursive: true }), "plugin:fs|mkdir", { path: "/p/a", recursive: true }],
  ["readDir", () => platform.readDir("/p"), "plugin:fs|read_dir", { path: "/p" }],
  ["readTextFile", () => platform.readTextFile("/p/a.md"), "plugin:fs|read_text_file", { path: "/p/a.md" }],
  ["writeTextFile", () => platform.writeTextFile("/p/a.md", "héllo"), "plugin:fs|write_text_file", { path: "/p/a.md", contents: "héllo" }],
  ["writeTextFile append", () => platform.writeTextFile("/p/a.md", "", { append: true }), "plugin:fs|write_text_file", { path: "/p/a.md", contents: "", append: true }],
  [
    "writeTextFileAtomic",
    () => platform.writeTextFileAtomic("/p/a.md", "héllo"),
    "plugin:fs|write_text_file_atomic",
    { path: "/p/a.md", contents: "héllo" },
  ],
  [
    "writeFileAtomic",
    () => platform.writeFileAtomic("/p/a.bin", new Uint8Array([0, 255, 10])),
    "plugin:fs|write_file_atomic",
    { path: "/p/a.bin", data: "AP8K" },
  ],
  [
    "writeTextFilesThen",
    () => platform.writeTextFilesThen([{ path: "/p/c/1.md", contents: "a" }], { path: "/p/project.json", contents: "{}" }),
    "plugin:fs|write_text_file_atomic",
    { path: "/p/project.json", contents: "{}", before: [{ path: "/p/c/1.md", contents: "a" }] },
  ],
  ["rename", () => platform.rename("/p/a.tmp", "/p/a"), "plugin:fs|rename", { oldPath: "/p/a.tmp", newPath: "/p/a" }],
  ["remove", () => platform.remove("/p/a", { recursive: false }), "plugin:fs|remove", { path: "/p/a", recursive: false }],
  ["openDialog", () => platform.openDialog(), "plugin:dialog|open", {}],
  [
    "openDialog folder",
    () => platform.openDialog({ title: "Open Project", directory: true, defaultPath: "/home/u" }),
    "plugin:dialog|open",
    { title: "Open Project", directory: true, defaultPath: "/home/u" },
  ],
  [
    "saveDialog",
    () => platform.saveDialog({ defaultPath: "book.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] }),
    "plugin:dialog|save",
    { defaultPath: "book.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] },
  ],
  ["messageDialog", () => platform.messageDialog("Saved", { kind: "info" }), "plugin:dialog|message", { message: "Saved", kind: "info" }],
  [
    "askDialog",
    () => platform.askDialog("Discard?", { title: "Unsaved Changes", okLabel: "Discard", cancelLabel: "Keep" }),
    "plugin:dialog|ask",
    { message: "Discard?", title: "Unsaved Changes", okLabel: "Discard", cancelLabel: "Keep" },
  ],
  ["confirmDialog", () => platform.confirmDialog("Sure?", { kind: "warning" }), "plugin:dialog|confirm", { message: "Sure?", kind: "warning" }],
  ["openUrl", () => platform.openUrl("https://example.org/docs"), "plugin:opener|open_url", { url: "https://example.org/docs" }],
  ["revealItemInDir", () => platform.revealItemInDir("/p/b.pdf"), "plugin:opener|reveal_item_in_dir", { path: "/p/b.pdf" }],
  ["showWindow", () => platform.showWindow(), "plugin:window|show", { label: "main" }],
  ["setWindowFocus", () => platform.setWindowFocus(), "plugin:window|set_focus", { label: "main" }],
  ["unminimizeWindow", () => platform.unminimizeWindow(), "plugin:window|unminimize", { label: "main" }],
  ["destroyWindow", () => platform.destroyWindow(), "plugin:window|destroy", { label: "main" }],
  ["closeWindow other", () => platform.closeWindow("other"), "plugin:window|close", { label: "other" }],
  ["isWindowVisible", () => platform.isWindowVisible(), "plugin:window|is_visible", { label: "main" }],
  ["isWindowMinimized", () => platform.isWindowMinimized(), "plugin:window|is_minimized", { label: "main" }],
  ["isWindowFocused", () => platform.isWindowFocused(), "plugin:window|is_focused", { label: "main" }],
  ["windowTitle", () => platform.windowTitle(), "plugin:window|title", { label: "main" }],
  ["windowScaleFactor", () => platform.windowScaleFactor(), "plugin:window|scale_factor", { label: "main" }],
  ["windowInnerSize", () => platform.windowInnerSize(), "plugin:window|inner_size", { label: "main" }],
  ["checkForUpdate", () => platform.checkForUpdate(), "plugin:updater|check", {}],
  ["exitApp", () => platform.exitApp(3), "plugin:process|exit", { code: 3 }],
  ["exitApp default", () => platform.exitApp(), "plugin:process|exit", { code: 0 }],
  ["relaunch", () => platform.relaunch(), "plugin:process|restart", {}],
  ["getCurrentDeepLinks", () => platform.getCurrentDeepLinks(), "plugin:deep-link|get_current", {}],
  ["getCredential", () => platform.getCredential("proselane", "openai"), "plugin:credentials|get", { service: "proselane", account: "openai" }],
  [
    "setCredential",
    () => platform.setCredential("proselane", "openai", "sk-x"),
    "plugin:credentials|set",
    { service: "proselane", account: "openai", secret: "sk-x" },
  ],
  ["deleteCredential", () => platform.deleteCredential("proselane", "openai"), "plugin:credentials|delete", { service: "proselane", account: "openai" }],
  ["resolveDirectory", () => platform.resolveDirectory("appData"), "plugin:path|resolve_directory", { directory: "appData" }],
  ["joinPath", () => platform.joinPath("/home/u", "Documents", "x.zip"), "plugin:path|join", { paths: ["/home/u", "Documents", "x.zip"] }],
  ["setFindEnabled", () => platform.setFindEnabled(true), "set_find_enabled", { enabled: true }],
  ["setDuplicateEnabled", () => platform.setDuplicateEnabled(false), "set_duplicate_enabled", { enabled: false }],
  ["openKeyboardShortcuts", () => platform.openKeyboardShortcuts(), "open_keyboard_shortcuts", {}],
  ["setNativeTelemetryEnabled", () => platform.setNativeTelemetryEnabled(false), "set_native_telemetry_enabled", { enabled: false }],
  ["generatePdf", () => platform.generatePdf({ title: "T" } as platform.BookData, "/out/b.pdf"), "generate_pdf", { book: { title: "T" }, outputPath: "/out/b.pdf" }],
  ["generatePdf", () => platform.generatePdf({ title: "T" } as platform.BookData, "/out/b.pdf", "/p"), "generate_pdf", { book: { title: "T" }, outputPath: "/out/b.pdf", projectPath: "/p" }],
  [
    "readChapterBundle",
    () => platform.readChapterBundle("/p", "001-one"),
    "read_chapter_bundle",
    { projectPath: "/p", chapterDirname: "001-one" },
  ],
];

describe("wire commands", () => {
  it.each(cases)("%s", async (_label, call, name, args) => {
    await call();
    // Strict: an option left out must not reach the native side as an undefined key.
    expect(host.calls).toStrictEqual([{ name, args }]);
  });

  it("passes answers through", async () => {
    host.respond("plugin:fs|exists", () => true);
    host.respond("plugin:dialog|open", () => ["/a", "/b"]);
    expect(await platform.exists("/p")).toBe(true);
    expect(await platform.openDialog({ multiple: true })).toEqual(["/a", "/b"]);
  });

  it("reads a manuscript's picture as bytes", async () => {
    host.respond("plugin:fs|read_picture", () => "iVBORw0KGgo=");
    expect([...(await platform.readPicture("/m/novel.md", "images/map.png"))]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    expect(host.calls.at(-1)).toStrictEqual({ name: "plugin:fs|read_picture", args: { manuscript: "/m/novel.md", path: "images/map.png" } });
  });

  it("hands the PDF's warnings back, and none for a bare success", async () => {
    host.respond("generate_pdf", () => ({ warnings: ["unknown font family: georgia", 7] }));
    expect(await platform.generatePdf({ title: "T" } as platform.BookData, "/out/b.pdf")).toEqual(["unknown font family: georgia"]);
    host.respond("generate_pdf", () => null);
    expect(await platform.generatePdf({ title: "T" } as platform.BookData, "/out/b.pdf")).toEqual([]);
  });

  it("turns files answered as not written into an error that names them", async () => {
    host.respond("plugin:fs|write_text_file_atomic", () => ({ failed: [{ index: 1, error: "failed to write file at path: /p/c/2.md with error: No space left on device (os error 28)" }] }));
    const files = [1, 2, 3].map((n) => ({ path: `/p/c/${n}.md`, contents: String(n) }));
    const failure = await platform.writeTextFilesThen(files, { path: "/p/project.json", contents: "{}" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(platform.FilesNotWrittenError);
    expect((failure as platform.FilesNotWrittenError).failed).toStrictEqual([1]);
    expect(platform.errorMessage(failure)).toMatch(/^failed to write file at path: \/p\/c\/2\.md .*No space left/);
  });

  it("passes a rejection through unchanged", async () => {
    host.respond("set_find_enabled", () => {
      throw "invalid args `enabled` for command `set_find_enabled`: command set_find_enabled missing required key enabled";
    });
    await expect(platform.setFindEnabled(true)).rejects.toBe(
      "invalid args `enabled` for command `set_find_enabled`: command set_find_enabled missing required key enabled",
    );
  });
});

describe("outside the shell", () => {
  beforeEach(() => uninstallFakeHostkit());

  it("reports no bridge and rejects every call", async () => {
    expect(platform.isInShell()).toBe(false);
    await expect(platform.readTextFile("/x")).rejects.toBe(platform.OUTSIDE_SHELL);
    await expect(platform.downloadAndInstall(1)).rejects.toBe(platform.OUTSIDE_SHELL);
  });

  it("registers no listener and gives a harmless unlisten", async () => {
    const unlisten = await platform.onOpenUrl(() => {});
    expect(() => unlisten()).not.toThrow();
  });
});

describe("store", () => {
  it("loads once and addresses every later call by its handle", async () => {
    host.respond("plugin:store|load", () => 7);
    host.respond("plugin:store|get", (args) => (args.key === "theme" ? ["dark", true] : [null, false]));
    const store = await platform.Store.load("proselane-settings.json", { autoSave: true });
    expect(await store.get("theme")).toBe("dark");
    expect(await store.get("missing")).toBeUndefined();
    await store.set("theme", { mode: "light" });
    await store.delete("theme");
    await store.save();
    expect(host.calls).toStrictEqual([
      { name: "plugin:store|load", args: { path: "proselane-settings.json", autoSave: true } },
      { name: "plugin:store|get", args: { key: "theme", rid: 7 } },
      { name: "plugin:store|get", args: { key: "missing", rid: 7 } },
      { name: "plugin:store|set", args: { key: "theme", value: { mode: "light" }, rid: 7 } },
      { name: "plugin:store|delete", args: { key: "theme", rid: 7 } },
      { name: "plugin:store|save", args: { rid: 7 } },
    ]);
  });

  it("keeps a stored null apart from an absent key", async () => {
    host.respond("plugin:store|load", () => 1);
    host.respond("plugin:store|get", () => [null, true]);
    const store = await platform.Store.load("proselane-auth.json");
    expect(await store.get("session")).toBeNull();
  });

  it("finds an open store or none", async () => {
    host.respond("plugin:store|get_store", (args) => (args.path === "proselane-sync.json" ? 4 : null));
    expect((await platform.Store.existing("proselane-sync.json"))?.rid).toBe(4);
    expect(await platform.Store.existing("proselane-other.json")).toBeNull();
  });

  it.each(["has", "clear", "reset", "keys", "values", "entries", "length", "reload"] as const)(
    "%s sends the handle",
    async (method) => {
      host.respond("plugin:store|load", () => 2);
      const store = await platform.Store.load("proselane-settings.json");
      await (method === "has" ? store.has("k") : store[method]());
      expect(host.calls.at(-1)).toStrictEqual({
        name: `plugin:store|${method}`,
        args: method === "has" ? { key: "k", rid: 2 } : { rid: 2 },
      });
    },
  );
});

describe("updater", () => {
  it("hands a channel to the download and delivers its progress in order", async () => {
    let release: () => void = () => {};
    host.respond("plugin:updater|download_and_install", () => new Promise<null>((resolve) => (release = () => resolve(null))));
    const events: platform.DownloadEvent[] = [];
    const done = platform.downloadAndInstall(5, (event) => events.push(event));
    await Promise.resolve();
    const call = host.calls.at(-1)!;
    expect(call.name).toBe("plugin:updater|download_and_install");
    const { rid, onEvent } = call.args as { rid: number; onEvent: number };
    expect(rid).toBe(5);
    host.send(onEvent, { event: "Started", data: { contentLength: 10 } });
    host.send(onEvent, { event: "Progress", data: { chunkLength: 4 } });
    host.send(onEvent, { event: "Finished" });
    release();
    await done;
    expect(events.map((event) => event.event)).toEqual(["Started", "Progress", "Finished"]);
  });
});

describe("os", () => {
  it("reads what the os plug-in placed", () => {
    window.__HOSTKIT_OS__ = {
      platform: "linux",
      family: "unix",
      osType: "linux",
      version: "12",
      arch: "x86_64",
      exeExtension: "",
      locale: "en-GB",
    };
    expect(platform.osInfo()).toEqual(window.__HOSTKIT_OS__);
  });

  it("fills missing fields outside the shell", () => {
    uninstallFakeHostkit();
    window.__HOSTKIT_OS__ = { arch: "aarch64" };
    const info = platform.osInfo();
    expect(info.arch).toBe("aarch64");
    for (const key of ["platform", "family", "osType", "version", "exeExtension"] as const) {
      expect(typeof info[key]).toBe("string");
    }
  });
});

describe("errorMessage", () => {
  it.each([
    ["a text", "disk full", "disk full"],
    ["an error", new Error("boom"), "boom"],
    ["an object with a message", { message: "nope" }, "nope"],
    ["another object", { kind: "invalid_path", detail: "x" }, '{"kind":"invalid_path","detail":"x"}'],
  ])("of %s", (_label, error, expected) => {
    expect(platform.errorMessage(error)).toBe(expected);
  });
});
