// What the project store has to tell the author after an open or an import: an open or import
// that failed, parts of the project that were left out, and an operation a crash interrupted.
// One dialog at a time, the most pressing first.
import { useState } from "react";

import { usePersistenceStore } from "../../stores/persistenceStore";
import { useRecoveryNotice } from "../../stores/pageRecovery";
import { Button } from "../ui/Button";
import { AlertDialog, Modal } from "../ui/Modal";

/** At most this many left-out items are listed; the rest are counted. */
const LISTED = 12;

interface Interruption {
  title: string;
  check: string;
}

/** What an interrupted operation was, and what the author should look at. */
export function describeInterruption(marker: Record<string, unknown>): Interruption {
  switch (marker.operation) {
    case "saveProject":
    case "saveDirty":
      return {
        title: "A save was interrupted",
        check:
          "The program stopped while it was saving this project. Files are written whole, so none is half-written, " +
          "but the last changes may not all have reached the disk. Check the scenes and chapters you worked on last, then save.",
      };
    case "deleteChapter":
      return {
        title: "Deleting a chapter was interrupted",
        check:
          "The program stopped while it was deleting a chapter. Check the chapter list: if the chapter is still there, " +
          "delete it again; if other chapters or scenes look wrong, restore them from a snapshot or a backup.",
      };
    case "deletePart":
      return {
        title: "Deleting a part was interrupted",
        check:
          "The program stopped while it was deleting a part and its chapters. Check the parts and chapters in the " +
          "manuscript: delete what should have gone again; if anything else looks wrong, restore it from a snapshot or a backup.",
      };
    default:
      return {
        title: "An operation was interrupted",
        check: "The program stopped in the middle of changing this project. Check the manuscript for anything missing or left over.",
      };
  }
}

function startedAt(marker: Record<string, unknown>): string | null {
  const time = typeof marker.startedAt === "string" ? new Date(marker.startedAt) : null;
  return time && !Number.isNaN(time.getTime()) ? time.toLocaleString() : null;
}

export function ProjectNotices() {
  const openFailure = usePersistenceStore((s) => s.openFailure);
  const importFailure = usePersistenceStore((s) => s.importFailure);
  const loadWarnings = usePersistenceStore((s) => s.loadWarnings);
  // Shown once the project it belongs to is open.
  const marker = usePersistenceStore((s) => (s.projectHandle && !s.isOpeningProject ? s.interruptedTransaction : null));
  // Escape hides the interruption for now; only the button removes the marker.
  const [hidden, setHidden] = useState<Record<string, unknown> | null>(null);
  const dismiss = usePersistenceStore.getState().dismissNotice;
  const saveFailure = usePersistenceStore((s) => s.saveFailureNotice);
  const saveRecovered = usePersistenceStore((s) => s.saveRecoveredNotice);
  const outsideChanges = usePersistenceStore((s) => s.outsideChanges);
  const recovery = useRecoveryNotice((s) => s.text);

  if (openFailure) {
    return <AlertDialog isOpen title="The project could not be opened" message={openFailure} onClose={() => dismiss("openFailure")} />;
  }
  if (saveFailure) {
    return <AlertDialog isOpen title={saveFailure.title} message={saveFailure.message} onClose={() => dismiss("saveFailureNotice")} />;
  }
  if (outsideChanges.length > 0) {
    const message = (
      <>
        {outsideChanges.map((text, i) => (
          <span key={i} style={{ display: "block", marginTop: i > 0 ? "0.5rem" : 0 }}>
            {text}
          </span>
        ))}
      </>
    );
    return <AlertDialog isOpen title="Changed by another program" message={message} onClose={() => dismiss("outsideChanges")} />;
  }
  if (saveRecovered) {
    return <AlertDialog isOpen title={saveRecovered.title} message={saveRecovered.message} onClose={() => dismiss("saveRecoveredNotice")} />;
  }
  if (recovery) {
    return <AlertDialog isOpen title="Recovered after a problem" message={recovery} onClose={() => useRecoveryNotice.getState().dismiss()} />;
  }
  if (importFailure) {
    return <AlertDialog isOpen title="The import did not finish" message={importFailure} onClose={() => dismiss("importFailure")} />;
  }
  if (marker && marker !== hidden) {
    const { title, check } = describeInterruption(marker);
    const when = startedAt(marker);
    const acknowledge = () => void usePersistenceStore.getState().acknowledgeInterruptedTransaction();
    return (
      <Modal isOpen onClose={() => setHidden(marker)} maxWidth="32rem" dismissOnBackdropClick={false}>
        <div className="ui-dialog-body" role="alertdialog" aria-label={title}>
          <h2 className="ui-dialog-title">{title}</h2>
          <p className="ui-dialog-message">
            {check}
            {when && <> It began {when}.</>}
          </p>
          <div className="ui-dialog-buttons">
            <Button variant="primary" size="md" intent="warning" onClick={acknowledge}>
              I have checked
            </Button>
          </div>
        </div>
      </Modal>
    );
  }
  if (loadWarnings.length > 0) {
    const more = loadWarnings.length - LISTED;
    const items = loadWarnings.slice(0, LISTED).map((w) => `${w.charAt(0).toUpperCase()}${w.slice(1)}.`);
    if (more > 0) items.push(`And ${more} more.`);
    const message = (
      <>
        These could not be opened. They stay listed in the project file, so saving does not remove them:
        {items.map((item, i) => (
          <span key={i} style={{ display: "block", marginTop: "0.5rem" }}>
            • {item}
          </span>
        ))}
      </>
    );
    return <AlertDialog isOpen title="Parts of this project were left out" message={message} onClose={() => dismiss("loadWarnings")} />;
  }
  return null;
}
