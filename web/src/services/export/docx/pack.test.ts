import { Document, Paragraph } from "docx";
import JSZip from "jszip";
import { describe, expect, it, vi } from "vitest";

import { type DocxPackAnswer, type DocxPackRequest, handleDocxPackRequest } from "../../../workers/docxPackProtocol";
import { nextTask } from "../../../utils/nextTask";
import { type DocxPackWorker, packDocx } from "./pack";

const book = () => new Document({ sections: [{ children: [new Paragraph("Snow fell on the pass.")] }] });

/** A worker that keeps what it is asked and answers when the test says so. */
function heldWorker() {
  const worker: DocxPackWorker & { request: DocxPackRequest | null; answer(): Promise<void>; terminated: boolean } = {
    onmessage: null,
    onerror: null,
    request: null,
    terminated: false,
    postMessage(request) {
      worker.request = request;
    },
    terminate() {
      worker.terminated = true;
    },
    answer: () => handleDocxPackRequest(worker.request!, (a: DocxPackAnswer) => worker.onmessage?.({ data: a } as MessageEvent<DocxPackAnswer>)),
  };
  return worker;
}

const documentXml = async (blob: Blob) => (await JSZip.loadAsync(await blob.arrayBuffer())).file("word/document.xml")!.async("string");

describe("packing a DOCX document", () => {
  it("hands the zipping to its worker: the page has its turns until the worker answers", async () => {
    const worker = heldWorker();
    let packed: Blob | null = null;
    const packing = packDocx(book(), () => worker).then((b) => (packed = b));
    for (let i = 0; i < 5; i++) await nextTask();
    expect(packed).toBeNull();
    expect(worker.request!.files.map(([path]) => path)).toContain("word/document.xml");

    await worker.answer();
    await packing;
    expect(packed!.type).toBe("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    expect(await documentXml(packed!)).toContain("Snow fell on the pass.");
    expect(worker.terminated).toBe(true);
  });

  it("packs on the page when the worker cannot start", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const broken: DocxPackWorker = {
      onmessage: null,
      onerror: null,
      postMessage() {
        queueMicrotask(() => broken.onerror?.(new Event("error")));
      },
      terminate() {},
    };
    expect(await documentXml(await packDocx(book(), () => broken))).toContain("Snow fell on the pass.");
  });
});

describe("the DOCX worker between exports", () => {
  it("is used again by the next export, ended once idle for a while, and not kept after a failure", async () => {
    const made: { terminated: boolean; asked: number }[] = [];
    let failNext = false;
    class FakeWorker {
      onmessage: ((event: MessageEvent<DocxPackAnswer>) => void) | null = null;
      onerror: ((event: unknown) => void) | null = null;
      state = { terminated: false, asked: 0 };
      constructor() {
        made.push(this.state);
      }
      postMessage(request: DocxPackRequest) {
        if (this.state.terminated) return;
        this.state.asked++;
        if (failNext) {
          failNext = false;
          queueMicrotask(() => this.onmessage?.({ data: { id: request.id, type: "error", message: "broken" } } as MessageEvent<DocxPackAnswer>));
          return;
        }
        void handleDocxPackRequest(request, (a) => this.onmessage?.({ data: a } as MessageEvent<DocxPackAnswer>));
      }
      terminate() {
        this.state.terminated = true;
      }
    }
    vi.stubGlobal("Worker", FakeWorker);
    try {
      expect(await documentXml(await packDocx(book()))).toContain("Snow fell on the pass.");
      expect(await documentXml(await packDocx(book()))).toContain("Snow fell on the pass.");
      expect(made).toEqual([{ terminated: false, asked: 2 }]);
      // A failed export ends its worker; the next starts another.
      failNext = true;
      await expect(packDocx(book())).rejects.toThrow("broken");
      expect(made[0]!.terminated).toBe(true);
      // Kept for two minutes after its last answer.
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      try {
        expect(await documentXml(await packDocx(book()))).toContain("Snow fell on the pass.");
        expect(made.length).toBe(2);
        vi.advanceTimersByTime(119_000);
        expect(made[1]!.terminated).toBe(false);
        vi.advanceTimersByTime(2_000);
        expect(made[1]!.terminated).toBe(true);
      } finally {
        vi.useRealTimers();
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
