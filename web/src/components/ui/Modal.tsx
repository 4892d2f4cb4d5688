import { type CSSProperties, type ReactNode, useEffect, useLayoutEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { Button } from "./Button";
import { openModalLayer } from "./BlurLayer";

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  maxWidth?: string;
  dismissOnBackdropClick?: boolean;
  labelledBy?: string;
}

export function Modal({ isOpen, onClose, children, className, maxWidth, dismissOnBackdropClick = true, labelledBy }: ModalProps) {
  const dialog = useRef<HTMLDialogElement>(null);

  // Shown in the commit that renders the content, so no frame or script sees it in a closed dialog.
  useLayoutEffect(() => {
    const el = dialog.current;
    if (!el) return;
    if (isOpen && !el.open) {
      try {
        el.showModal();
      } catch {
        el.setAttribute("open", "");
      }
    } else if (!isOpen && el.open) {
      el.close();
    }
  }, [isOpen]);
  // While open, the page and the dialogs under it are blurred.
  useLayoutEffect(() => {
    const el = dialog.current;
    if (!isOpen || !el) return;
    return openModalLayer(el);
  }, [isOpen]);

  const style: CSSProperties = { maxWidth: maxWidth ?? "28rem" };
  return createPortal(
    <dialog
      ref={dialog}
      className={["ui-modal", className].filter(Boolean).join(" ")}
      style={style}
      aria-labelledby={labelledBy}
      onCancel={(event) => {
        event.preventDefault();
        if (event.target === event.currentTarget) onClose();
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget && dismissOnBackdropClick) onClose();
      }}
    >
      {isOpen && <div className="ui-modal-panel">{children}</div>}
    </dialog>,
    document.body,
  );
}

export interface ConfirmDialogProps {
  isOpen: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: "danger" | "warning" | "default";
}

function useFocusSoon(isOpen: boolean) {
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!isOpen) return;
    const timer = setTimeout(() => button.current?.focus(), 10);
    return () => clearTimeout(timer);
  }, [isOpen]);
  return button;
}

export function ConfirmDialog({
  isOpen,
  onConfirm,
  onCancel,
  title,
  message,
  confirmLabel = "Confirm",
  cancelLabel = "Cancel",
  variant = "danger",
}: ConfirmDialogProps) {
  const confirm = useFocusSoon(isOpen);
  return (
    <Modal isOpen={isOpen} onClose={onCancel}>
      <div className="ui-dialog-body" role="alertdialog" aria-label={title}>
        <h2 className="ui-dialog-title">{title}</h2>
        <p className="ui-dialog-message">{message}</p>
        <div className="ui-dialog-buttons">
          <Button variant="secondary" size="md" onClick={onCancel}>
            {cancelLabel}
          </Button>
          <Button
            ref={confirm}
            variant="primary"
            size="md"
            intent={variant === "default" ? "lookatme" : variant}
            onClick={onConfirm}
          >
            {confirmLabel}
          </Button>
        </div>
      </div>
    </Modal>
  );
}

export function AlertDialog({
  isOpen,
  onClose,
  title,
  message,
  closeLabel = "OK",
}: {
  isOpen: boolean;
  onClose: () => void;
  title: string;
  message: ReactNode;
  closeLabel?: string;
}) {
  const ok = useFocusSoon(isOpen);
  return (
    <Modal isOpen={isOpen} onClose={onClose}>
      <div className="ui-dialog-body" role="alertdialog" aria-label={title}>
        <h2 className="ui-dialog-title">{title}</h2>
        <p className="ui-dialog-message">{message}</p>
        <div className="ui-dialog-buttons">
          <Button ref={ok} variant="primary" size="md" intent="lookatme" onClick={onClose}>
            {closeLabel}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
