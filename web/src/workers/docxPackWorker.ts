// The DOCX export's packing in its own thread: one request per document.
import { type DocxPackAnswer, type DocxPackRequest, handleDocxPackRequest } from "./docxPackProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DocxPackRequest>) => void) | null;
  postMessage(answer: DocxPackAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = (event) =>
  void handleDocxPackRequest(event.data, (answer) => scope.postMessage(answer, answer.type === "result" ? [answer.bytes.buffer] : []));
