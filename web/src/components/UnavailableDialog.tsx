import { Button } from "./ui/Button";
import { Modal } from "./ui/Modal";

/** The dialog slot of a later subsystem: says so and closes. */
export function UnavailableDialog({ isOpen, onClose, title }: { isOpen: boolean; onClose: () => void; title: string }) {
  return (
    <Modal isOpen={isOpen} onClose={onClose}>
      <div className="ui-dialog-body" role="dialog" aria-label={title}>
        <h2 className="ui-dialog-title">{title}</h2>
        <p className="ui-dialog-message">{title} is not available yet.</p>
        <div className="ui-dialog-buttons">
          <Button variant="primary" intent="lookatme" onClick={onClose}>
            Close
          </Button>
        </div>
      </div>
    </Modal>
  );
}
