import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "./stores/navigationStore";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { WrappedApp } from "./App";
import { exposeStores } from "./debugHandle";
import { registerImportHooks } from "./stores/projectHooks/registerImport";
import { registerDesignStores } from "./stores/projectHooks/registerDesignStores";
import { registerEditorRecords } from "./stores/projectHooks/registerEditorRecords";
import { registerGoalsStore } from "./stores/projectHooks/registerGoalsStore";
import { registerAnalysisStores } from "./stores/projectHooks/registerAnalysisStores";
import { registerStoryBible } from "./stores/projectHooks/registerStoryBible";
import { registerWritingTools } from "./stores/projectHooks/registerWritingTools";
import { registerNotebook } from "./stores/projectHooks/registerNotebook";
import { registerRecovery } from "./stores/projectHooks/registerRecovery";
import { setEditorHtml } from "./stores/pageRecovery";
import { editorHtmlBuild } from "./components/editor/Editor";
import { startPage } from "./startup";
import { loadPreferences } from "./stores/editorStore";
import { registerProjectHooks } from "./stores/persistenceStore";
import { useSplitPaneStore } from "./stores/splitPaneStore";
import { cloudSyncHooks } from "./stores/syncStore";
import "./styles.css";

startPage();
loadPreferences();
registerImportHooks();
registerDesignStores();
registerEditorRecords();
registerGoalsStore();
registerAnalysisStores();
registerStoryBible();
registerWritingTools();
registerNotebook();
registerRecovery();
setEditorHtml(editorHtmlBuild());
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
