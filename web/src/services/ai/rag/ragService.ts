// The retrieval index of the open project: scene chunks with their sentence embeddings, kept in
// memory and in "embeddings.json", queried by cosine similarity.
import { ChunkMemo, chunkManuscript, computeContentHash, type ManuscriptForChunks, type SceneChunk } from "./chunking";
import type { EmbeddingService } from "./embeddingService";
import { ModelUnavailableError } from "../../../workers/embeddingProtocol";
import { timeSlicer } from "../../../utils/nextTask";

export const EMBEDDINGS_FILE = "embeddings.json";
export const DEFAULT_TOP_K = 5;
export const DEFAULT_THRESHOLD = 0.25;
// The longest stretch the index takes the page for while it reads the manuscript.
const SLICE_MS = 12;

/** "unavailable": the search model could not be downloaded; the next build tries again. */
export type IndexStatus = "idle" | "indexing" | "ready" | "error" | "unavailable";

export interface IndexedChunk extends SceneChunk {
  vector: Float32Array;
}

export interface RetrievedPassage {
  sceneId: string;
  chapterId: string;
  text: string;
  preview: string;
  score: number;
}

export interface StatusInfo {
  status: IndexStatus;
  progress: number;
}

export interface RAGDeps {
  embeddings: EmbeddingService;
  manuscript(): ManuscriptForChunks;
  projectPath(): string | null;
  readFile(project: string, path: string): Promise<string>;
  writeFile(project: string, path: string, text: string): Promise<void>;
}

interface Build {
  cancelled: boolean;
}

const isAbort = (error: unknown, build: Build) => build.cancelled || (error instanceof Error && error.message === "aborted");

interface IndexFile {
  version: number;
  contentHash: string;
  chunks: { id: string; sceneId: string; chapterId: string; preview: string; vector: number[] }[];
}

function parseIndexFile(text: string): IndexFile | null {
  try {
    const data = JSON.parse(text) as Partial<IndexFile>;
    if (!data || data.version !== 1 || typeof data.contentHash !== "string" || !Array.isArray(data.chunks)) return null;
    if (!data.chunks.every((c) => c && typeof c.id === "string" && Array.isArray(c.vector))) return null;
    return data as IndexFile;
  } catch {
    return null;
  }
}

export class RAGService {
  private chunks: IndexedChunk[] = [];
  private contentHash = "";
  private status: IndexStatus = "idle";
  private progress = 0;
  private listeners: ((info: StatusInfo) => void)[] = [];
  private current: Build | null = null;
  // The passages of the last build, for the next one to make again only what an edit changed.
  private memo = new ChunkMemo();

  constructor(private deps: RAGDeps) {}

  private notify(): void {
    const info = this.getStatus();
    for (const fn of [...this.listeners]) fn(info);
  }

  private set(status: IndexStatus, progress = this.progress): void {
    this.status = status;
    this.progress = progress;
    this.notify();
  }

  getStatus(): StatusInfo {
    return { status: this.status, progress: this.progress };
  }

  onStatusChange(fn: (info: StatusInfo) => void): () => void {
    this.listeners.push(fn);
    return () => {
      this.listeners = this.listeners.filter((f) => f !== fn);
    };
  }

  isIndexReady(): boolean {
    return this.status === "ready" && this.chunks.length > 0;
  }

  resetIndex(): void {
    this.chunks = [];
    this.memo = new ChunkMemo();
    this.contentHash = "";
    this.set("idle", 0);
  }

  cancelInFlight(): void {
    if (this.current) this.current.cancelled = true;
    this.current = null;
    this.deps.embeddings.terminateWorker();
  }

  /**
   * Builds the index, or loads it when the manuscript is unchanged. `after` is what to wait for
   * first (the open's build waits until the page is at rest); a cancel meanwhile ends the build.
   */
  async indexManuscript(options: { force?: boolean; after?: () => Promise<void> } = {}): Promise<void> {
    const force = options.force ?? false;
    if (this.current) this.current.cancelled = true;
    const build: Build = { cancelled: false };
    this.current = build;
    try {
      if (options.after) {
        await options.after();
        if (build.cancelled) return;
      }
      const manuscript = this.deps.manuscript();
      const project = this.deps.projectPath();
      if (!project || manuscript.scenes.length === 0) {
        this.chunks = [];
        this.set("idle");
        return;
      }
      await this.run(build, force, manuscript, project);
    } finally {
      if (this.current === build) this.current = null;
    }
  }

  private async run(build: Build, force: boolean, manuscript: ReturnType<RAGDeps["manuscript"]>, project: string): Promise<void> {
    const hash = computeContentHash(manuscript.scenes);
    if (!force && hash === this.contentHash && this.chunks.length > 0) {
      this.set("ready");
      return;
    }
    if (!force) {
      let file: IndexFile | null = null;
      try {
        file = parseIndexFile(await this.deps.readFile(project, EMBEDDINGS_FILE));
      } catch {
        file = null;
      }
      if (build.cancelled) return;
      if (file && file.contentHash === hash) {
        const fresh = await chunkManuscript(manuscript, timeSlicer(SLICE_MS), this.memo);
        if (build.cancelled) return;
        const stored = file.chunks;
        const same = fresh.length === stored.length && fresh.every((c, i) => c.id === stored[i]?.id);
        if (same) {
          this.chunks = fresh.map((c, i) => ({ ...c, vector: Float32Array.from(stored[i]?.vector ?? []) }));
          this.contentHash = hash;
          this.set("ready", 100);
          return;
        }
      }
    }
    this.set("indexing", 0);
    try {
      const chunks = await chunkManuscript(manuscript, timeSlicer(SLICE_MS), this.memo);
      if (build.cancelled) return;
      if (chunks.length === 0) {
        this.chunks = [];
        this.contentHash = hash;
        this.set("ready", 100);
        return;
      }
      // A chunk of the index before with the same text keeps its vector; only the others are embedded.
      const known = new Map<string, Float32Array>();
      for (const c of this.chunks) known.set(c.text, c.vector);
      const fresh = chunks.filter((c) => !known.has(c.text));
      const embedded = fresh.length === 0 ? [] : await this.deps.embeddings.embedBatch(
        fresh.map((c) => c.text),
        (done, total) => {
          if (!build.cancelled) this.set("indexing", Math.round((done / total) * 100));
        },
      );
      if (build.cancelled) return;
      if (embedded.length !== fresh.length) throw new Error("The embedding worker answered the wrong number of vectors");
      fresh.forEach((c, i) => known.set(c.text, embedded[i] as Float32Array));
      const vectors = chunks.map((c) => known.get(c.text)!);
      this.chunks = chunks.map((c, i) => ({ ...c, vector: vectors[i] as Float32Array }));
      this.contentHash = hash;
      this.set("ready", 100);
      void this.writeIndexFile(project, hash, this.chunks);
    } catch (error) {
      if (isAbort(error, build)) return;
      if (error instanceof ModelUnavailableError) {
        console.warn("Embedding indexing failed:", error.message);
        this.set("unavailable");
        return;
      }
      console.error("Embedding indexing failed:", error);
      this.set("error");
    }
  }

  private async writeIndexFile(project: string, hash: string, chunks: IndexedChunk[]): Promise<void> {
    const file: IndexFile = {
      version: 1,
      contentHash: hash,
      chunks: chunks.map((c) => ({ id: c.id, sceneId: c.sceneId, chapterId: c.chapterId, preview: c.preview, vector: Array.from(c.vector) })),
    };
    try {
      await this.deps.writeFile(project, EMBEDDINGS_FILE, JSON.stringify(file));
    } catch (error) {
      console.warn("Failed to save embeddings:", error);
    }
  }

  async retrieve(query: string, topK = DEFAULT_TOP_K, threshold = DEFAULT_THRESHOLD): Promise<RetrievedPassage[]> {
    if (this.status !== "ready" || this.chunks.length === 0) return [];
    const chunks = this.chunks;
    let q: Float32Array;
    try {
      q = await this.deps.embeddings.embed(query);
    } catch (error) {
      // An index read from its file needs the model for the question: while it cannot be had,
      // the chat says so and answers from the summaries.
      if (!(error instanceof ModelUnavailableError)) throw error;
      console.warn("Embedding the question failed:", error.message);
      this.set("unavailable");
      return [];
    }
    return chunks
      .map((c, index) => ({ c, index, score: this.deps.embeddings.cosineSimilarity(q, c.vector) }))
      .filter((x) => x.score >= threshold)
      .sort((a, b) => b.score - a.score || a.index - b.index)
      .slice(0, topK)
      .map(({ c, score }) => ({ sceneId: c.sceneId, chapterId: c.chapterId, text: c.text, preview: c.preview, score }));
  }
}
