// The import's parsing in its own thread: one request per file, answered in order.
import { type ImportAnswer, type ImportRequest, handleImportRequest } from "./importProtocol";

const scope = self as unknown as { onmessage: ((event: MessageEvent<ImportRequest>) => void) | null; postMessage(answer: ImportAnswer): void };

scope.onmessage = (event) => handleImportRequest(event.data, (answer) => scope.postMessage(answer));
