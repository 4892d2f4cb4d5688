// The application's retrieval index over the open project's manuscript.
import { useEditorStore } from "../../../stores/editorStore";
import { usePersistenceStore } from "../../../stores/persistenceStore";
import { fileSystem } from "../../project/fileSystem";
import { embeddingService } from "./embeddingService";
import { RAGService } from "./ragService";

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
