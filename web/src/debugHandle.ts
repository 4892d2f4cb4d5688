// The page's stores on `window.__proselane`, for the web inspector and end-to-end tests.
import { useCharacterStore } from "./stores/characterStore";
import { useChatStore } from "./stores/chatStore";
import { useCloseConfirmStore } from "./stores/closeConfirmStore";
import { useCommentStore } from "./stores/commentStore";
import { useEditorStore } from "./stores/editorStore";
import { useFindReplaceStore } from "./stores/findReplaceStore";
import { useLocationStore } from "./stores/locationStore";
import { useNavigationStore } from "./stores/navigationStore";
import { useNotebookStore } from "./stores/notebookStore";
import { useOnboardingStore } from "./stores/onboardingStore";
import { useOrnamentStore } from "./stores/ornamentStore";
import { usePersistenceStore } from "./stores/persistenceStore";
import { useProofreadStore } from "./stores/proofreadStore";
import { useRewriteStore } from "./stores/rewriteStore";
import { useSnapshotStore } from "./stores/snapshotStore";
import { useSpellCheckStore } from "./stores/spellCheckStore";
import { useStyleStore } from "./stores/styleStore";
import { useStoryBibleStore } from "./stores/storyBibleStore";
import { useToastStore } from "./stores/toastStore";
import { useUpdateStore } from "./stores/updateStore";
import { holdOpenedReads, openedTextsRead } from "./stores/pageRecovery";

const stores = {
  editor: useEditorStore,
  persistence: usePersistenceStore,
  navigation: useNavigationStore,
  onboarding: useOnboardingStore,
  closeConfirm: useCloseConfirmStore,
  toasts: useToastStore,
  update: useUpdateStore,
  style: useStyleStore,
  ornaments: useOrnamentStore,
  find: useFindReplaceStore,
  comments: useCommentStore,
  snapshots: useSnapshotStore,
  rewrite: useRewriteStore,
  spellCheck: useSpellCheckStore,
  proofread: useProofreadStore,
  characters: useCharacterStore,
  storyBible: useStoryBibleStore,
  locations: useLocationStore,
  notebook: useNotebookStore,
  chat: useChatStore,
};

declare global {
  interface Window {
    __proselane?: typeof stores;
    /** Loads the cover compositors (the window benchmarks time them in the page). */
    __proselaneCovers?: () => Promise<typeof import("./services/marketing/compositors")>;
    /** How many opened texts the editor has read whole. */
    __proselaneOpenedReads?: () => number;
    /** Holds the editor's reads of opened texts back from the journal until released. */
    __proselaneHoldOpenedReads?: (hold: boolean) => void;
  }
}

export function exposeStores(): void {
  window.__proselane = stores;
  window.__proselaneCovers = () => import("./services/marketing/compositors");
  window.__proselaneOpenedReads = openedTextsRead;
  window.__proselaneHoldOpenedReads = holdOpenedReads;
}
