// The page's side of the embedding worker: requests numbered from 0, matched to their answers
// by id; ending the worker fails every pending request with "aborted". Each new worker is first
// told the model hub's address.
import { ModelUnavailableError, type WorkerAnswer, type WorkerMessage, type WorkerRequest } from "../../../workers/embeddingProtocol";
import { appConfig } from "../../../platform/config";

export interface WorkerLike {
  postMessage(message: WorkerMessage): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<WorkerAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

const defaultFactory: WorkerFactory = () =>
  new Worker(new URL("../../../workers/embeddingWorker.ts", import.meta.url), { type: "module" }) as unknown as WorkerLike;

interface Pending {
  resolve(value: WorkerAnswer): void;
  reject(error: Error): void;
  onProgress?: (done: number, total: number) => void;
}

export class EmbeddingService {
  private worker: WorkerLike | null = null;
  private nextId = 0;
  private pending = new Map<number, Pending>();
  private ready = false;
  private loadProgress = 0;

  constructor(
    private factory: WorkerFactory = defaultFactory,
    private modelHub: () => string = () => appConfig().modelHubUrl,
  ) {}

  /** Replaces how workers are made (tests); ends the current one. */
  setWorkerFactory(factory: WorkerFactory): void {
    this.terminateWorker();
    this.factory = factory;
  }

  private ensureWorker(): WorkerLike {
    if (this.worker) return this.worker;
    const worker = this.factory();
    worker.onmessage = (event) => this.receive(event.data);
    worker.onerror = (error) => {
      console.error("[EmbeddingWorker] Error:", error);
      // A worker that failed outright answers nothing more: its requests fail instead of waiting forever.
      if (this.worker !== worker) return;
      this.worker = null;
      this.ready = false;
      worker.terminate();
      this.failPending(new Error("Embedding worker failed"));
    };
    this.worker = worker;
    worker.postMessage({ type: "setup", modelHub: this.modelHub() });
    return worker;
  }

  private receive(message: WorkerAnswer): void {
    if (message.type === "loadProgress") {
      this.loadProgress = message.progress;
      return;
    }
    const entry = this.pending.get(message.id);
    if (!entry) return;
    if (message.type === "batchProgress") {
      entry.onProgress?.(message.done, message.total);
      return;
    }
    this.pending.delete(message.id);
    if (message.type === "error") entry.reject(message.unavailable ? new ModelUnavailableError(message.message) : new Error(message.message));
    else {
      if (message.type === "init-done") this.ready = true;
      entry.resolve(message);
    }
  }

  private request(body: { type: "init" } | { type: "embed"; text: string } | { type: "embedBatch"; texts: string[] }, onProgress?: Pending["onProgress"]): Promise<WorkerAnswer> {
    const worker = this.ensureWorker();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      worker.postMessage({ id, ...body } as WorkerRequest);
    });
  }

  async embed(text: string): Promise<Float32Array> {
    const answer = await this.request({ type: "embed", text });
    return (answer as { vector: Float32Array }).vector;
  }

  async embedBatch(texts: string[], onProgress?: (done: number, total: number) => void): Promise<Float32Array[]> {
    const answer = await this.request({ type: "embedBatch", texts }, onProgress);
    return (answer as { vectors: Float32Array[] }).vectors;
  }

  /** The dot product: the cosine of two unit vectors. */
  cosineSimilarity(a: ArrayLike<number>, b: ArrayLike<number>): number {
    let sum = 0;
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; i++) sum += (a[i] ?? 0) * (b[i] ?? 0);
    return sum;
  }

  async preloadModel(): Promise<void> {
    await this.request({ type: "init" });
  }

  isModelReady(): boolean {
    return this.ready;
  }

  getLoadProgress(): number {
    return this.loadProgress;
  }

  terminateWorker(): void {
    const worker = this.worker;
    this.worker = null;
    this.ready = false;
    this.loadProgress = 0;
    worker?.terminate();
    this.failPending(new Error("aborted"));
  }

  private failPending(error: Error): void {
    const pending = [...this.pending.values()];
    this.pending.clear();
    for (const entry of pending) entry.reject(error);
  }
}

export const embeddingService = new EmbeddingService();
