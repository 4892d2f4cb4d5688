import { useEffect, useId, useState } from "react";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

/**
 * The delete confirmation of a chapter or part. With an acknowledgement text, "Delete" stays
 * disabled until its switch is on; the switch starts off every time the dialog opens.
 */
export function DeleteStructureDialog({
  isOpen,
  title,
  message,
  acknowledgement,
  onConfirm,
  onCancel,
}: {
  isOpen: boolean;
  title: string;
  message: string;
  acknowledgement: string | null;
  onConfirm: () => void | Promise<void>;
  onCancel: () => void;
}) {
  const [understood, setUnderstood] = useState(false);
  const [busy, setBusy] = useState(false);
  const switchId = useId();
  useEffect(() => {
    if (isOpen) {
      setUnderstood(false);
      setBusy(false);
    }
  }, [isOpen]);
  const enabled = !busy && (acknowledgement === null || understood);
  return (
    <Modal isOpen={isOpen} onClose={onCancel}>
      <div className="ui-dialog-body" role="alertdialog" aria-label={title} data-testid="tree-delete-dialog">
        <h2 className="ui-dialog-title">{title}</h2>
        <p className="ui-dialog-message">{message}</p>
        {acknowledgement !== null && (
          <label className="tree-ack" htmlFor={switchId}>
            <input
              id={switchId}
              type="checkbox"
              role="switch"
              aria-checked={understood}
              checked={understood}
              onChange={(e) => setUnderstood(e.target.checked)}
            />
            <span data-testid="tree-delete-ack">{acknowledgement}</span>
          </label>
        )}
        <div className="ui-dialog-buttons">
          <Button variant="secondary" size="md" onClick={onCancel}>
            Cancel
          </Button>
          <Button
            variant="primary"
            size="md"
            intent="danger"
            disabled={!enabled}
            onClick={async () => {
              setBusy(true);
              try {
                await onConfirm();
              } finally {
                setBusy(false);
              }
            }}
          >
            Delete
          </Button>
        </div>
      </div>
    </Modal>
  );
}
