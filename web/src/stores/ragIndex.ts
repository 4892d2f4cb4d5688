// The application's retrieval index over the open project's manuscript.
import { useEditorStore } from "./editorStore";
import { usePersistenceStore } from "./persistenceStore";
import { fileSystem } from "../services/project/fileSystem";
import { embeddingService } from "../services/ai/rag/embeddingService";
import { RAGService } from "../services/ai/rag/ragService";

export const ragService = new RAGService({
  embeddings: embeddingService,
  manuscript() {
    const e = useEditorStore.getState();
    return { chapters: e.chapters, scenes: e.scenes, labels: e.getResolvedLabels() };
  },
  projectPath: () => usePersistenceStore.getState().projectHandle,
  readFile: (project, path) => fileSystem.readFile(project, path),
  writeFile: (project, path, text) => fileSystem.writeFile(project, path, text),
});
