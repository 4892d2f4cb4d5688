import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "./stores/editorStore";
import "./stores/navigationStore";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { WrappedApp } from "./App";
import { exposeStores } from "./debugHandle";
import { registerImportHooks } from "./services/import/registerImport";
import { registerDesignStores } from "./services/project/registerDesignStores";
import { registerEditorRecords } from "./services/project/registerEditorRecords";
import { registerGoalsStore } from "./services/project/registerGoalsStore";
import { startPage } from "./startup";
import { registerProjectHooks } from "./stores/persistenceStore";
import { useSplitPaneStore } from "./stores/splitPaneStore";
import { cloudSyncHooks } from "./stores/syncStore";
import "./styles.css";

startPage();
registerImportHooks();
registerDesignStores();
registerEditorRecords();
registerGoalsStore();
registerProjectHooks(cloudSyncHooks);
registerProjectHooks({ clearProjectStores: () => useSplitPaneStore.getState().reset() });
exposeStores();

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");

createRoot(root).render(
  <StrictMode>
    <WrappedApp />
  </StrictMode>,
);
