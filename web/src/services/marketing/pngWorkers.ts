// The cover encoder's threads: a few workers, started at the first encoding and stopped after a
// while without one, each deflating a band of the picture's rows.
import type { CoverPngAnswer, CoverPngRequest } from "../../workers/coverPngWorker";
import { startStep } from "./steps";
import { type DeflatedBand, type RowReader, assemblePng, splitBands } from "./pngEncoder";

interface PngWorker {
  onmessage: ((event: MessageEvent<CoverPngAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(request: CoverPngRequest, transfer: Transferable[]): void;
  terminate(): void;
}

interface Pending {
  resolve(band: DeflatedBand): void;
  reject(error: Error): void;
}

const IDLE_MS = 30_000;
let pool: PngWorker[] | null = null;
const pending = new Map<number, Pending>();
let idle: ReturnType<typeof setTimeout> | null = null;
let nextId = 1;

function stopWorkers(): void {
  pool?.forEach((w) => w.terminate());
  pool = null;
  for (const p of pending.values()) p.reject(new Error("The cover encoder's workers stopped."));
  pending.clear();
}

function startWorker(): PngWorker {
  const worker = new Worker(new URL("../../workers/coverPngWorker.ts", import.meta.url), { type: "module" }) as unknown as PngWorker;
  worker.onmessage = ({ data }) => {
    const waiting = pending.get(data.id);
    pending.delete(data.id);
    if ("error" in data) waiting?.reject(new Error(data.error));
    else waiting?.resolve(data.band);
  };
  worker.onerror = () => stopWorkers();
  return worker;
}

function workers(): PngWorker[] | null {
  if (pool) return pool;
  if (typeof Worker !== "function") return null;
  try {
    pool = Array.from({ length: Math.min(6, Math.max(1, (navigator.hardwareConcurrency || 2) - 1)) }, startWorker);
  } catch {
    return null;
  }
  return pool;
}

/**
 * The PNG of a picture whose RGBA rows `read` gives (each band's own buffer, handed over to its
 * worker), deflated band by band in the workers; null when they are not to be had.
 */
export async function encodePngInWorkers(read: RowReader, width: number, height: number): Promise<Uint8Array | null> {
  const threads = workers();
  if (!threads) return null;
  if (idle) clearTimeout(idle);
  const split = startStep("  pixels");
  const { bands, channels } = splitBands(read, width, height, threads.length);
  split();
  const deflating = startStep("  deflate in workers");
  try {
    const deflated = await Promise.all(
      bands.map(
        (band, k) =>
          new Promise<DeflatedBand>((resolve, reject) => {
            const id = nextId++;
            pending.set(id, { resolve, reject });
            const transfer: Transferable[] = [band.pixels.buffer];
            if (band.above) transfer.push(band.above.buffer);
            threads[k % threads.length]!.postMessage({ id, band }, transfer);
          }),
      ),
    );
    deflating();
    const assembling = startStep("  assemble");
    const png = assemblePng(width, height, channels, deflated);
    assembling();
    return png;
  } catch (error) {
    // A broken worker is not kept; the caller encodes otherwise.
    stopWorkers();
    console.warn("[CoverGenerator] Encoding in workers failed:", error);
    return null;
  } finally {
    if (idle) clearTimeout(idle);
    idle = setTimeout(stopWorkers, IDLE_MS);
  }
}
