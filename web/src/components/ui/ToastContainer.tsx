import { AlertTriangle, Check, Info, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { type Toast, useToastStore } from "../../stores/toastStore";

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

export function ToastContainer() {
  const toasts = useToastStore((s) => s.toasts);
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
  }, [toasts.length]);
  return (
    <div ref={container} popover="manual" className="ui-toasts" id="toasts">
      {[...toasts].reverse().map((toast) => (
        <ToastItem key={toast.id} toast={toast} />
      ))}
    </div>
  );
}
