// The embedding model in its own thread: sentence embeddings of the manuscript's passages,
// computed on this machine from a model fetched once from the model hub.
import { createRequestHandler, type WorkerMessage } from "./embeddingProtocol";
import { modelEmbedder } from "./embeddingModel";

// The inference runtime's files come from the application, never from a CDN.
const embedder = modelEmbedder({ runtimePath: new URL("/ort/", self.location.href).href });
const scope = self as unknown as { onmessage: ((event: MessageEvent<WorkerMessage>) => void) | null; postMessage(m: unknown, t: Transferable[]): void };
const handle = createRequestHandler(embedder, (message, transfer) => scope.postMessage(message, transfer));
scope.onmessage = (event) => void handle(event.data);
