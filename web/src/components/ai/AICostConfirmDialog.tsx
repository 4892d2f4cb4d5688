import { useEffect, useState } from "react";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

/** Shown while an AI action waits for the author's go-ahead. */
export function AICostConfirmDialog() {
  const { costConfirmOpen, costLabel, cancelCostConfirm, confirmCostAndProceed } = useCostConfirmStore();
  const [dontAsk, setDontAsk] = useState(false);
  useEffect(() => {
    if (costConfirmOpen) setDontAsk(false);
  }, [costConfirmOpen]);
  if (!costConfirmOpen) return null;
  return (
    <Modal isOpen onClose={cancelCostConfirm} labelledBy="ai-cost-title">
      <div className="ui-dialog-body" role="dialog" aria-label={costLabel}>
        <h2 id="ai-cost-title" className="ui-dialog-title">{costLabel}</h2>
        <p className="ui-dialog-message">This action will use AI tokens, which may incur costs based on your API provider.</p>
        <label className="settings-check">
          <input type="checkbox" checked={dontAsk} onChange={(e) => setDontAsk(e.target.checked)} />
          <span>Don't show this again for this project</span>
        </label>
        <div className="ui-dialog-buttons">
          <Button variant="secondary" onClick={cancelCostConfirm}>Cancel</Button>
          <Button variant="primary" onClick={() => confirmCostAndProceed(dontAsk)}>Continue</Button>
        </div>
      </div>
    </Modal>
  );
}
