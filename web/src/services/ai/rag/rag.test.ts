import { describe, expect, it, vi } from "vitest";
import { ModelUnavailableError, type WorkerMessage } from "../../../workers/embeddingProtocol";
import { hashingEmbedder, inProcessWorker } from "../../../workers/inProcessWorker";
import { ChunkMemo, chunkManuscript, chunkScene, computeContentHash, paragraphPieces } from "./chunking";
import { htmlToPlainTextPreserveParas } from "../../text/plainText";
import { EmbeddingService } from "./embeddingService";
import { EMBEDDINGS_FILE, RAGService, type RAGDeps } from "./ragService";

const words = (n: number, word = "word") => Array.from({ length: n }, (_, i) => `${word}${i}`).join(" ");
const LABELS = { part: "Part", chapter: "Chapter", scene: "Scene" };

describe("chunkScene", () => {
  it.each([
    ["19 words", words(19), [19]],
    ["20 words", words(20), [20]],
    ["three paragraphs of 300", [words(300, "a"), words(300, "b"), words(300, "c")].join("\n\n"), [300, 300, 300]],
    ["a 15-word tail", [words(395, "a"), words(15, "b")].join("\n \n"), [395]],
    ["one paragraph of 500", words(500), [500]],
  ])("%s", (_name, text, counts) => {
    const chunks = chunkScene(text, "s1", "c1", "[Label]");
    const expected = counts[0] === 19 ? [] : counts;
    expect(chunks.map((c) => c.text.split("\n").slice(1).join("\n").split(/\s+/).filter(Boolean).length)).toEqual(expected);
    expect(chunks.map((c) => c.id)).toEqual(expected.map((_, i) => `s1::${i}`));
    for (const c of chunks) {
      expect(c.text.startsWith("[Label]\n")).toBe(true);
      expect(c.preview).toBe(c.text.slice("[Label]\n".length, "[Label]\n".length + 200));
    }
  });

  const manuscript = {
    chapters: [{ id: "c0", chapterType: "prologue", title: "" }, { id: "c1", title: "The Dark Forest" }],
    scenes: [
      { id: "s1", chapterId: "c1", title: "Arrival", content: `<p>${words(25)}</p>` },
      { id: "s2", chapterId: "gone", title: "Lost", content: `<p>${words(25)}</p>` },
      { id: "s3", chapterId: "c1", title: "", content: "<p> </p>" },
      { id: "s4", chapterId: "c1", title: "", content: `<p>${words(25)}</p>` },
      { id: "s5", chapterId: null, title: "Loose", content: `<p>${words(25)}</p>` },
    ],
    labels: LABELS,
  };

  it("labels chunks with the chapter heading and scene title, skipping orphans and blank scenes", async () => {
    const chunks = await chunkManuscript(manuscript);
    expect(chunks.map((c) => c.text.split("\n")[0])).toEqual(["[Chapter 1: The Dark Forest — Arrival]", "[Chapter 1: The Dark Forest — Untitled scene]"]);
  });

  it("gives the page its turns between scenes when the slicer asks for them, with the same chunks", async () => {
    let turns = 0;
    const everyScene = () => (turns++ % 2 === 0 ? Promise.resolve() : null);
    const sliced = await chunkManuscript(manuscript, everyScene);
    expect(turns).toBe(2 * manuscript.scenes.length);
    expect(sliced).toEqual(await chunkManuscript(manuscript));
  });

  it.each([
    ["plain paragraphs", (i: number) => `<p style="text-align: left;">${words(8 + (i % 60), `w${i}-`)}</p>`],
    ["headings, quotes, lists and line breaks among them", (i: number) =>
      [`<h2>Heading ${i}</h2>`, `<p>${words(30, "a")} <em>b</em><br>${words(5, "c")}</p>`, `<blockquote><p>${words(12, "q")}</p></blockquote>`, `<ul><li><p>${words(3, "l")}</p></li></ul>`, "<p>  </p>", `<p>&amp; ${words(44, "d")}</p>`][i % 6]!],
  ])("cuts a scene of megabytes (%s) into the passages of its whole text, with turns inside it", async (_name, block) => {
    const html = Array.from({ length: 12_000 }, (_, i) => block(i)).join("");
    expect(html.length).toBeGreaterThan(500_000);
    expect(paragraphPieces(html).join("")).toBe(html);
    expect(paragraphPieces(html).length).toBeGreaterThan(20);
    const long = { chapters: [{ id: "c1", title: "Long" }], scenes: [{ id: "s1", chapterId: "c1", title: "All", content: html }], labels: LABELS };
    let turns = 0;
    const chunks = await chunkManuscript(long, () => (turns++ % 2 === 0 ? Promise.resolve() : null));
    expect(turns).toBeGreaterThan(40);
    expect(chunks).toEqual(chunkScene(htmlToPlainTextPreserveParas(html), "s1", "c1", "[Chapter 1: Long — All]"));
  });

  // A long scene edited as an author does, each build through the memo of the one before.
  describe("a build after an edit makes again only what the edit changed", () => {
    const block = (i: number, tag = "") => (i % 97 === 13 ? `<h2>Part ${i}${tag}</h2>` : `<p>${words(8 + ((i * 7) % 90), `w${i}${tag}-`)}</p>`);
    const scene = (blocks: string[]) => blocks.join("");
    const base = Array.from({ length: 6000 }, (_, i) => block(i));
    const at = (blocks: string[], i: number, ...put: string[]) => [...blocks.slice(0, i), ...put, ...blocks.slice(i + 1)];
    const typed = (b: string, text: string) => b.replace("</p>", `${text}</p>`);
    // [what, the edit of the blocks, most pieces read again, most paragraphs put into passages again
    // (from the passage the edit may have ended to where the passages meet those before)]
    const EDITS: [string, (b: string[]) => string[], number, number][] = [
      ["a letter typed mid-scene", (b) => at(b, 3000, typed(b[3000]!, "q")), 2, 200],
      ["a word typed that makes its passage full", (b) => at(b, 3000, typed(b[3000]!, ` ${words(80, "more")}`)), 2, 1000],
      ["a letter typed in the first paragraph", (b) => at(b, 0, typed(b[0]!, "q")), 2, 200],
      ["a letter typed in the last paragraph", (b) => at(b, 5999, typed(b[5999]!, "q")), 2, 200],
      ["a paragraph split in two (Enter)", (b) => at(b, 2500, "<p>first half of it</p>", typed(b[2500]!, "")), 2, 400],
      ["two paragraphs joined", (b) => [...b.slice(0, 4000), b[4000]!.replace("</p>", "") + b[4001]!.replace("<p>", " "), ...b.slice(4002)], 2, 400],
      ["a paragraph deleted", (b) => [...b.slice(0, 1200), ...b.slice(1201)], 2, 400],
      ["forty paragraphs pasted", (b) => [...b.slice(0, 4500), ...Array.from({ length: 40 }, (_, i) => block(i, "pasted")), ...b.slice(4500)], 6, 600],
      ["letters typed far apart", (b) => at(at(b, 100, typed(b[100]!, "q")), 5000, typed(b[5000]!, "q")), 6, 400],
      ["nothing but the tags changed", (b) => at(b, 3000, b[3000]!.replace("<p>", '<p style="text-align: left;">')), 2, 200],
    ];
    const manuscript = (content: string, title = "All") => ({ chapters: [{ id: "c1", title: "Long" }], scenes: [{ id: "s1", chapterId: "c1", title, content }], labels: LABELS });

    it.each(EDITS)("%s", async (_what, edit, pieces, paragraphs) => {
      const memo = new ChunkMemo();
      const first = await chunkManuscript(manuscript(scene(base)), undefined, memo);
      expect(first).toEqual(await chunkManuscript(manuscript(scene(base))));
      const read = memo.piecesRead;
      const placed = memo.paragraphsPlaced;
      expect(read).toBeGreaterThan(50);
      expect(placed).toBeGreaterThan(5000);
      const edited = scene(edit(base));
      const again = await chunkManuscript(manuscript(edited), undefined, memo);
      expect(again).toEqual(await chunkManuscript(manuscript(edited)));
      expect(memo.piecesRead - read).toBeLessThanOrEqual(pieces);
      expect(memo.paragraphsPlaced - placed).toBeLessThanOrEqual(paragraphs);
      // Back to the text before: the same passages as a fresh build, the edit's pieces read again.
      expect(await chunkManuscript(manuscript(scene(base)), undefined, memo)).toEqual(first);
    });

    it("a new title makes the chunks again from the passages kept, and an unchanged scene is not read", async () => {
      const memo = new ChunkMemo();
      const first = await chunkManuscript(manuscript(scene(base)), undefined, memo);
      const [read, placed] = [memo.piecesRead, memo.paragraphsPlaced];
      expect(await chunkManuscript(manuscript(scene(base)), undefined, memo)).toEqual(first);
      const renamed = await chunkManuscript(manuscript(scene(base), "Renamed"), undefined, memo);
      expect(renamed).toEqual(await chunkManuscript(manuscript(scene(base), "Renamed")));
      expect(renamed[0]!.text.startsWith("[Chapter 1: Long — Renamed]\n")).toBe(true);
      expect(memo.piecesRead).toBe(read);
      expect(memo.paragraphsPlaced - placed).toBeLessThan(200);
    });
  });

  it("keeps the one passage of a short text in long markup", async () => {
    const html = `<p>${words(30)}</p>${'<img src="assets/images/a-picture-with-a-long-name.png" alt="">'.repeat(2000)}<p>${words(30, "z")}</p>`;
    const chunks = await chunkManuscript({ chapters: [{ id: "c1", title: "Pictures" }], scenes: [{ id: "s1", chapterId: "c1", title: "", content: html }], labels: LABELS });
    expect(chunks).toEqual(chunkScene(htmlToPlainTextPreserveParas(html), "s1", "c1", "[Chapter 1: Pictures — Untitled scene]"));
    expect(chunks).toHaveLength(1);
  });

  it("hashes id, content and word count as a signed 32-bit rolling hash", () => {
    expect(computeContentHash([])).toBe("0");
    expect(computeContentHash([{ id: "a", content: "", wordCount: 0 }])).toBe(String(97 * 31 + 48));
    const long = computeContentHash([{ id: "scene", content: "x".repeat(50), wordCount: 7 }]);
    expect(Number(long)).toBeGreaterThanOrEqual(-(2 ** 31));
    expect(Number(long)).toBeLessThan(2 ** 31);
    expect(computeContentHash([{ id: "s", content: "<p>a</p>" }])).not.toBe(computeContentHash([{ id: "s", content: "<p>b</p>" }]));
  });
});

function setup(scenes: { id: string; chapterId: string; title?: string; content: string; wordCount?: number }[]) {
  const embedder = hashingEmbedder();
  const workers: ReturnType<typeof inProcessWorker>[] = [];
  const embeddings = new EmbeddingService(() => {
    const w = inProcessWorker(embedder);
    workers.push(w);
    return w;
  });
  const files = new Map<string, string>();
  const manuscript = { chapters: [{ id: "c1", title: "Forest" }], scenes, labels: LABELS };
  const deps: RAGDeps = {
    embeddings,
    manuscript: () => manuscript,
    projectPath: () => "/book",
    readFile: async (_p, path) => {
      const text = files.get(path);
      if (text === undefined) throw new Error("No such file");
      return text;
    },
    writeFile: async (_p, path, text) => void files.set(path, text),
  };
  const rag = new RAGService(deps);
  const statuses: string[] = [];
  rag.onStatusChange((s) => statuses.push(`${s.status}:${s.progress}`));
  return { rag, embedder, files, workers, manuscript, statuses, embeddings };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

const SCENES = [
  { id: "s1", chapterId: "c1", title: "Wolves", content: `<p>The grey wolves howled at the silver moon ${words(20, "night")}</p>` },
  { id: "s2", chapterId: "c1", title: "Bread", content: `<p>She baked warm bread in the stone oven ${words(20, "kitchen")}</p>` },
];

describe("RAGService", () => {
  it("builds, saves and answers the passages most similar to a query", async () => {
    const { rag, files, statuses } = setup(SCENES);
    await rag.indexManuscript();
    expect(rag.isIndexReady()).toBe(true);
    expect(statuses[0]).toBe("indexing:0");
    expect(statuses.at(-1)).toBe("ready:100");
    await flush();
    const file = JSON.parse(files.get(EMBEDDINGS_FILE)!);
    expect(file.version).toBe(1);
    expect(file.chunks.map((c: { id: string }) => c.id)).toEqual(["s1::0", "s2::0"]);
    expect(file.chunks[0].vector).toHaveLength(384);
    expect(file.chunks[0]).not.toHaveProperty("text");
    const hits = await rag.retrieve("grey wolves howled moon", 5, 0.1);
    expect(hits[0]).toMatchObject({ sceneId: "s1", chapterId: "c1" });
    expect(hits[0]!.text.startsWith("[Chapter 1: Forest — Wolves]\n")).toBe(true);
    expect(hits.every((h, i) => i === 0 || h.score <= hits[i - 1]!.score)).toBe(true);
    expect(await rag.retrieve("grey wolves howled moon", 1, 0.1)).toHaveLength(1);
    expect(await rag.retrieve("zzz qqq", 5, 0.25)).toEqual([]);
  });

  it("after an edit embeds only the passages whose text changed, with the index a fresh build makes", async () => {
    const blocks = Array.from({ length: 3000 }, (_, i) => `<p>${words(10 + ((i * 7) % 60), `w${i}-`)}</p>`);
    const scenes = [{ id: "s1", chapterId: "c1", title: "Long", content: blocks.join("") }, ...SCENES];
    const { rag, embedder, files, manuscript } = setup(scenes);
    await rag.indexManuscript();
    const all = embedder.calls.length;
    expect(all).toBeGreaterThan(100);
    // A letter typed in the middle of the long scene, and a word in a short one.
    const edited = [...blocks];
    edited[1500] = edited[1500]!.replace("</p>", "q</p>");
    manuscript.scenes[0] = { ...scenes[0]!, content: edited.join("") };
    manuscript.scenes[1] = { ...SCENES[0]!, content: SCENES[0]!.content.replace("</p>", " again</p>") };
    await rag.indexManuscript();
    expect(embedder.calls.length - all).toBe(2);
    expect(embedder.calls.slice(all).map((t) => t.split("\n")[0])).toEqual(["[Chapter 1: Forest — Long]", "[Chapter 1: Forest — Wolves]"]);
    await flush();
    const fresh = setup(manuscript.scenes);
    await fresh.rag.indexManuscript();
    await flush();
    expect(files.get(EMBEDDINGS_FILE)).toBe(fresh.files.get(EMBEDDINGS_FILE));
  });

  it("reuses the index file of an unchanged manuscript without embedding, and ignores another version", async () => {
    const first = setup(SCENES);
    await first.rag.indexManuscript();
    await flush();
    const saved = first.files.get(EMBEDDINGS_FILE)!;

    const reopened = setup(SCENES);
    reopened.files.set(EMBEDDINGS_FILE, saved);
    await reopened.rag.indexManuscript();
    expect(reopened.embedder.calls).toEqual([]);
    expect(reopened.statuses).toEqual(["ready:100"]);
    const hits = await reopened.rag.retrieve("warm bread stone oven", 5, 0.1);
    expect(hits[0]!.text.startsWith("[Chapter 1: Forest — Bread]\nShe baked")).toBe(true);

    const other = setup(SCENES);
    other.files.set(EMBEDDINGS_FILE, saved.replace('"version":1', '"version":2'));
    await other.rag.indexManuscript();
    expect(other.embedder.calls).toHaveLength(2);

    // The same manuscript again in memory costs only the hash.
    const before = other.embedder.calls.length;
    await other.rag.indexManuscript();
    expect(other.embedder.calls).toHaveLength(before);
  });

  it("answers nothing and touches no model while not ready; short scenes give a ready, empty index", async () => {
    const { rag, embedder, workers } = setup([{ id: "s1", chapterId: "c1", content: "<p>Too short.</p>" }]);
    expect(await rag.retrieve("anything")).toEqual([]);
    await rag.indexManuscript();
    expect(rag.getStatus()).toEqual({ status: "ready", progress: 100 });
    expect(rag.isIndexReady()).toBe(false);
    expect(await rag.retrieve("anything")).toEqual([]);
    expect(embedder.calls).toEqual([]);
    expect(workers).toHaveLength(0);
  });

  it("cancelling a build ends the worker, writes no file and reports no error", async () => {
    const { rag, files, workers, statuses } = setup(SCENES);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    // Cancelled right after the build has started its worker, whenever that is.
    const push = workers.push.bind(workers);
    workers.push = (...started) => {
      queueMicrotask(() => rag.cancelInFlight());
      return push(...started);
    };
    await rag.indexManuscript();
    rag.resetIndex();
    await flush();
    expect(workers[0]!.terminated).toBe(true);
    expect(files.has(EMBEDDINGS_FILE)).toBe(false);
    expect(statuses.some((s) => s.startsWith("error"))).toBe(false);
    expect(rag.getStatus()).toEqual({ status: "idle", progress: 0 });
    expect(error).not.toHaveBeenCalled();
  });

  it("waits for what it is told to wait for, and a cancel meanwhile starts no work", async () => {
    const { rag, workers, statuses } = setup(SCENES);
    let go!: () => void;
    const build = rag.indexManuscript({ after: () => new Promise<void>((r) => (go = r)) });
    await flush();
    expect(workers).toHaveLength(0);
    expect(statuses).toEqual([]);
    rag.cancelInFlight();
    go();
    await build;
    expect(workers).toHaveLength(0);
    expect(rag.getStatus().status).toBe("idle");

    const second = rag.indexManuscript({ after: () => new Promise<void>((r) => (go = r)) });
    await flush();
    go();
    await second;
    expect(rag.getStatus()).toEqual({ status: "ready", progress: 100 });
  });

  it("a second build cancels the first, which never installs its result", async () => {
    const { rag, manuscript } = setup(SCENES);
    const first = rag.indexManuscript();
    manuscript.scenes = [SCENES[1]!];
    const second = rag.indexManuscript({ force: true });
    await Promise.all([first, second]);
    expect(await rag.retrieve("grey wolves howled moon", 5, 0)).toEqual([expect.objectContaining({ sceneId: "s2" })]);
  });

  it("a model that cannot be downloaded is said as such, not as an error, and the next build tries again", async () => {
    let hubUp = false;
    const embedder = hashingEmbedder();
    const embeddings = new EmbeddingService(() =>
      inProcessWorker({
        load: async () => {
          if (!hubUp) throw new ModelUnavailableError("The search model could not be downloaded from http://127.0.0.1:9/ (Load failed)");
        },
        embed: embedder.embed,
      }),
    );
    const rag = new RAGService({ embeddings, manuscript: () => ({ chapters: [{ id: "c1" }], scenes: SCENES, labels: LABELS }), projectPath: () => "/b", readFile: async () => "", writeFile: async () => {} });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await rag.indexManuscript();
    expect(rag.getStatus().status).toBe("unavailable");
    expect(rag.isIndexReady()).toBe(false);
    expect(await rag.retrieve("grey wolves")).toEqual([]);
    expect(error).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith("Embedding indexing failed:", expect.stringContaining("could not be downloaded"));
    hubUp = true;
    await rag.indexManuscript();
    expect(rag.getStatus()).toEqual({ status: "ready", progress: 100 });
    error.mockRestore();
    warn.mockRestore();
  });

  it("an index read from its file, with a model that cannot be had, says so at the first question", async () => {
    const first = setup(SCENES);
    await first.rag.indexManuscript();
    await flush();
    const saved = first.files.get(EMBEDDINGS_FILE)!;
    const embeddings = new EmbeddingService(() =>
      inProcessWorker({ load: async () => Promise.reject(new ModelUnavailableError("no network")), embed: async () => new Float32Array(384) }),
    );
    const rag = new RAGService({ embeddings, manuscript: () => ({ chapters: [{ id: "c1", title: "Forest" }], scenes: SCENES, labels: LABELS }), projectPath: () => "/b", readFile: async () => saved, writeFile: async () => {} });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await rag.indexManuscript();
    expect(rag.getStatus().status).toBe("ready");
    expect(await rag.retrieve("grey wolves")).toEqual([]);
    expect(rag.getStatus().status).toBe("unavailable");
    expect(warn).toHaveBeenCalledWith("Embedding the question failed:", "no network");
    warn.mockRestore();
  });

  it("a model failure sets the status error", async () => {
    const embeddings = new EmbeddingService(() =>
      inProcessWorker({ load: async () => Promise.reject(new Error("model missing")), embed: async () => new Float32Array(384) }),
    );
    const rag = new RAGService({ embeddings, manuscript: () => ({ chapters: [{ id: "c1" }], scenes: SCENES, labels: LABELS }), projectPath: () => "/b", readFile: async () => "", writeFile: async () => {} });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await rag.indexManuscript();
    expect(rag.getStatus().status).toBe("error");
    expect(error).toHaveBeenCalledWith("Embedding indexing failed:", expect.any(Error));
    error.mockRestore();
  });
});

describe("EmbeddingService", () => {
  it("numbers requests from 0, reports batch progress and fails pending requests with aborted on terminate", async () => {
    const posted: number[] = [];
    const embedder = hashingEmbedder();
    const service = new EmbeddingService(() => {
      const w = inProcessWorker(embedder);
      const post = w.postMessage.bind(w);
      w.postMessage = (m) => {
        if (m.type !== "setup") posted.push(m.id);
        post(m);
      };
      return w;
    });
    const progress: [number, number][] = [];
    const vectors = await service.embedBatch(Array.from({ length: 10 }, (_, i) => `text ${i}`), (d, t) => progress.push([d, t]));
    expect(vectors).toHaveLength(10);
    expect(progress).toEqual([[8, 10], [10, 10]]);
    await service.preloadModel();
    expect(service.isModelReady()).toBe(true);
    expect(service.getLoadProgress()).toBe(100);
    const pending = service.embed("late");
    service.terminateWorker();
    await expect(pending).rejects.toThrow("aborted");
    expect(service.isModelReady()).toBe(false);
    expect(await service.embed("again")).toHaveLength(384);
    expect(posted).toEqual([0, 1, 2, 3]);
    expect(service.cosineSimilarity(vectors[0]!, vectors[0]!)).toBeCloseTo(1, 5);
  });
});


describe("EmbeddingService and the model hub", () => {
  it("tells every new worker the hub's address before its first request", async () => {
    const seen: WorkerMessage[][] = [];
    let hub = "http://127.0.0.1:4100";
    const service = new EmbeddingService(() => {
      const w = inProcessWorker(hashingEmbedder());
      const log: WorkerMessage[] = [];
      seen.push(log);
      const post = w.postMessage.bind(w);
      w.postMessage = (m) => {
        log.push(m);
        post(m);
      };
      return w;
    }, () => hub);
    await service.embed("one");
    service.terminateWorker();
    hub = "http://127.0.0.1:4200/";
    await service.preloadModel();
    expect(seen.map((log) => log.map((m) => m.type))).toEqual([["setup", "embed"], ["setup", "init"]]);
    expect(seen.map((log) => log[0])).toEqual([
      { type: "setup", modelHub: "http://127.0.0.1:4100" },
      { type: "setup", modelHub: "http://127.0.0.1:4200/" },
    ]);
  });

  it("takes the hub's address from the program's settings", async () => {
    const posted: WorkerMessage[] = [];
    window.__PROSELANE_CONFIG__ = { modelHubUrl: "http://127.0.0.1:4300" };
    try {
      const service = new EmbeddingService(() => {
        const w = inProcessWorker(hashingEmbedder());
        const post = w.postMessage.bind(w);
        w.postMessage = (m) => {
          posted.push(m);
          post(m);
        };
        return w;
      });
      await service.embed("one");
    } finally {
      delete window.__PROSELANE_CONFIG__;
    }
    expect(posted[0]).toEqual({ type: "setup", modelHub: "http://127.0.0.1:4300" });
  });

  it("fails a request with the model-unavailable error when the worker says the model cannot be had", async () => {
    const service = new EmbeddingService(() =>
      inProcessWorker({ load: async () => Promise.reject(new ModelUnavailableError("no network")), embed: async () => new Float32Array(384) }),
    );
    const failed = await service.embed("x").catch((e: unknown) => e);
    expect(failed).toBeInstanceOf(ModelUnavailableError);
    expect((failed as Error).message).toBe("no network");
    const plain = new EmbeddingService(() => inProcessWorker({ load: async () => Promise.reject(new Error("bad model")), embed: async () => new Float32Array(384) }));
    const other = await plain.embed("x").catch((e: unknown) => e);
    expect(other).not.toBeInstanceOf(ModelUnavailableError);
    expect((other as Error).message).toBe("bad model");
  });
});
