// The page's stores on `window.__proselane`, for the web inspector and end-to-end tests.
import { useCloseConfirmStore } from "./stores/closeConfirmStore";
import { useCommentStore } from "./stores/commentStore";
import { useEditorStore } from "./stores/editorStore";
import { useFindReplaceStore } from "./stores/findReplaceStore";
import { useNavigationStore } from "./stores/navigationStore";
import { useOnboardingStore } from "./stores/onboardingStore";
import { useOrnamentStore } from "./stores/ornamentStore";
import { usePersistenceStore } from "./stores/persistenceStore";
import { useSnapshotStore } from "./stores/snapshotStore";
import { useStyleStore } from "./stores/styleStore";
import { useToastStore } from "./stores/toastStore";
import { useUpdateStore } from "./stores/updateStore";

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
};

declare global {
  interface Window {
    __proselane?: typeof stores;
  }
}

export function exposeStores(): void {
  window.__proselane = stores;
}
