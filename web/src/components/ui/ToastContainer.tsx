import { AlertTriangle, Check, Info, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { type Toast, useToastStore } from "../../stores/toastStore";
import { useTopModal } from "./BlurLayer";

const LOOK: Record<string, { icon: typeof Check; colour: string }> = {
  success: { icon: Check, colour: "var(--color-success)" },
  error: { icon: AlertTriangle, colour: "var(--color-danger)" },
  info: { icon: Info, colour: "var(--color-accent)" },
};

function ToastItem({ toast }: { toast: Toast }) {
  const remove = useToastStore((s) => s.removeToast);
  const [entered, setEntered] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setEntered(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  const look = LOOK[toast.type] ?? LOOK.success!;
  const Icon = look.icon;
  return (
    <div
      role="status"
      data-toast-type={toast.type}
      className={entered ? "ui-toast ui-toast-in" : "ui-toast"}
      style={{ borderLeftColor: look.colour }}
    >
      <Icon size={16} color={look.colour} />
      <span className="ui-toast-message">{toast.message}</span>
      {toast.action && (
        <>
          <span aria-hidden>·</span>
          <button
            type="button"
            className="ui-toast-action"
            onClick={() => {
              toast.action!.onClick();
              remove(toast.id);
            }}
          >
            {toast.action.label}
          </button>
        </>
      )}
      <button type="button" className="ui-toast-dismiss" title="Dismiss" onClick={() => remove(toast.id)}>
        <X size={12} />
      </button>
    </div>
  );
}

/**
 * The toasts, in the top layer above everything. While a modal dialog is open they live inside
 * it, since everything outside the dialog takes no click.
 */
export function ToastContainer() {
  const toasts = useToastStore((s) => s.toasts);
  const host = useTopModal();
  const container = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = container.current as (HTMLDivElement & { showPopover?: () => void; hidePopover?: () => void }) | null;
    if (!el) return;
    const shown = el.matches?.(":popover-open") ?? false;
    try {
      if (toasts.length > 0 && !shown) el.showPopover?.();
      else if (toasts.length === 0 && shown) el.hidePopover?.();
    } catch {
      // The toasts still render in place when the top layer is unavailable.
    }
  }, [toasts.length, host]);
  return createPortal(
    <div ref={container} popover="manual" className="ui-toasts" id="toasts">
      {[...toasts].reverse().map((toast) => (
        <ToastItem key={toast.id} toast={toast} />
      ))}
    </div>,
    host ?? document.body,
    host ? "in-dialog" : "page",
  );
}
