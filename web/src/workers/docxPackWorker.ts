// The DOCX export in its own thread: one book (or one set of parts) per request, built and zipped.
import { type DocxPackAnswer, type DocxRequest, handleDocxPackRequest } from "./docxPackProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DocxRequest>) => void) | null;
  postMessage(answer: DocxPackAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = (event) =>
  void handleDocxPackRequest(event.data, (answer) => scope.postMessage(answer, answer.type === "result" ? [answer.bytes.buffer] : []));
