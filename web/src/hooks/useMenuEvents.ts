import { useEffect } from "react";
import { type MenuItemId, isInShell, onMenuEvent, openKeyboardShortcuts, openUrl } from "../platform";
import { appConfig, webSiteUrl } from "../platform/config";
import { useAuthStore } from "../stores/authStore";
import { requestCloseProject } from "../stores/closeConfirmStore";
import { useEditorStore } from "../stores/editorStore";
import { useFindReplaceStore } from "../stores/findReplaceStore";
import { useNavigationStore } from "../stores/navigationStore";
import { usePersistenceStore } from "../stores/persistenceStore";
import { useToastStore } from "../stores/toastStore";
import { useUpdateStore } from "../stores/updateStore";

export interface MenuCallbacks {
  onNewProject: () => void;
  onImport: () => void;
  onOpenSettings: () => void;
  onPublish: () => void;
  onAbout: () => void;
  onReleaseNotes: () => void;
  onQuickOpen: () => void;
  onSendFeedback: () => void;
}

const ignore = () => {};

export async function checkForUpdatesFromMenu(): Promise<void> {
  const toast = useToastStore.getState().addToast;
  toast("Checking for updates…", "info");
  await useUpdateStore.getState().checkForUpdateOnly();
  const { updateAvailable, updateInfo } = useUpdateStore.getState();
  if (updateAvailable && updateInfo) toast(`Update v${updateInfo.version} is available — see the banner`, "success");
  else toast("You're running the latest version", "success");
}

/** Runs the page's action for a menu id; the stores are read at the moment of the click. */
export function runMenuAction(id: MenuItemId, callbacks: MenuCallbacks): void {
  const persistence = usePersistenceStore.getState();
  const navigation = useNavigationStore.getState();
  const open = (url: string) => void openUrl(url).catch(ignore);
  switch (id) {
    case "new_project": return callbacks.onNewProject();
    case "open_project": return void persistence.openProject();
    case "restore_from_archive": return void persistence.openProjectFromArchive();
    case "cloud_projects": return void window.dispatchEvent(new Event("open-cloud-projects"));
    case "duplicate_project": return void persistence.duplicateProject();
    case "import_manuscript": return callbacks.onImport();
    case "save":
      if (persistence.projectHandle) void persistence.save("all").catch(ignore);
      return;
    case "close_project":
      return void requestCloseProject();
    case "publish": return callbacks.onPublish();
    case "settings": return callbacks.onOpenSettings();
    case "sign_out":
      if (useAuthStore.getState().isAuthenticated) void useAuthStore.getState().logout();
      return;
    case "go_back":
      if (navigation.backStack.length > 0) navigation.goBack();
      return;
    case "go_forward":
      if (navigation.forwardStack.length > 0) navigation.goForward();
      return;
    case "toggle_focus_mode": return useEditorStore.getState().toggleFocusMode();
    case "toggle_preview": return useEditorStore.getState().togglePreview();
    case "find": return useFindReplaceStore.getState().open(false);
    case "find_and_replace": return useFindReplaceStore.getState().open(true);
    case "help_documentation": return open(webSiteUrl("/docs"));
    case "help_faq": return open(webSiteUrl("/faq"));
    case "help_contact_support": return open(`mailto:${appConfig().supportEmail}`);
    case "help_send_feedback": return callbacks.onSendFeedback();
    case "help_keyboard_shortcuts": return void openKeyboardShortcuts().catch(ignore);
    case "help_check_for_updates": return void checkForUpdatesFromMenu();
    case "help_release_notes": return callbacks.onReleaseNotes();
    case "help_about": return callbacks.onAbout();
    case "quick_open": return callbacks.onQuickOpen();
  }
}

export function useMenuEvents(callbacks: MenuCallbacks): void {
  const { onNewProject, onImport, onOpenSettings, onPublish, onAbout, onReleaseNotes, onQuickOpen, onSendFeedback } = callbacks;
  useEffect(() => {
    if (!isInShell()) return;
    return onMenuEvent((id) =>
      runMenuAction(id, { onNewProject, onImport, onOpenSettings, onPublish, onAbout, onReleaseNotes, onQuickOpen, onSendFeedback }),
    );
  }, [onNewProject, onImport, onOpenSettings, onPublish, onAbout, onReleaseNotes, onQuickOpen, onSendFeedback]);
}
