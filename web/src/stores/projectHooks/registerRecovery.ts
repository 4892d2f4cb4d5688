// The page's recovery journal over the program's commands: the editor's content writes are
// journaled, each open replays what a dead page or program left, and a page that starts after
// its predecessor died reopens the project that was open. Registered once at start-up.
import { getLiveEditor } from "../liveEditor";
import { useEditorStore } from "../editorStore";
import { registerProjectHooks, usePersistenceStore } from "../persistenceStore";
import { type ContentKind, createPageRecovery, editorHtmlOf, liveRecoveryPort, setContentJournal } from "../pageRecovery";
import { isInShell } from "../../platform/bridge";
import { stripBom } from "../../services/project/fileSystem";
import { markdownCodec } from "../../services/project/markdown";
import { pictureCodec } from "../../services/project/pictureAddresses";
import { sceneHtmlOfFile } from "../../services/project/sceneFiles";

function replaceOpen(kind: ContentKind, id: string, html: string): void {
  const s = useEditorStore.getState();
  const open = kind === "scene" ? s.activeSceneId === id : (s as { activeSectionId?: string | null }).activeSectionId === id;
  const live = getLiveEditor();
  if (open && live && !live.isDestroyed) live.commands.setContent(html);
}

export const pageRecovery = createPageRecovery({
  port: liveRecoveryPort,
  persistence: usePersistenceStore,
  editor: useEditorStore,
  replaceOpen,
  // As the open builds it (`fileToScene`) and the editor writes it, for a text the journal holds as its scene file.
  sceneHtml: (project, file) => editorHtmlOf(sceneHtmlOfFile(stripBom(file), pictureCodec(markdownCodec, project))),
});

let resumed = false;

/** Once per page: reopens the project of a page that died. */
export function resumeAfterPageCrash(): void {
  if (resumed || !isInShell()) return;
  resumed = true;
  void pageRecovery.resume();
}

export function registerRecovery(): void {
  if (!isInShell()) return;
  setContentJournal(pageRecovery.record, pageRecovery.editorOpened);
  pageRecovery.watch();
  registerProjectHooks({
    onProjectLoaded: (project) => pageRecovery.onProjectLoaded(project),
    projectMoved: (from) => pageRecovery.dropJournal(from),
    openedAfterMove: (from) => pageRecovery.bringAlong(from),
    sceneFileRead: pageRecovery.sceneFileRead,
  });
}
