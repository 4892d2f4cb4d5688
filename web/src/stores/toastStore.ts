import { create } from "zustand";

export type ToastType = "success" | "error" | "info";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: number;
  message: string;
  type: ToastType | string;
  action?: ToastAction;
}

export const TOAST_DURATION = 6000;
export const TOAST_DURATION_LONG = 12000;

interface ToastState {
  toasts: Toast[];
  addToast(message: string, type?: ToastType | string, action?: ToastAction, options?: { duration?: number }): number;
  removeToast(id: number): void;
}

let nextId = 1;

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  addToast(message, type = "success", action, options = {}) {
    const id = nextId++;
    set({ toasts: [...get().toasts, { id, message, type, ...(action ? { action } : {}) }] });
    const duration = options.duration ?? (action ? TOAST_DURATION_LONG : TOAST_DURATION);
    setTimeout(() => get().removeToast(id), duration);
    return id;
  },
  removeToast(id) {
    const toasts = get().toasts;
    if (toasts.some((t) => t.id === id)) set({ toasts: toasts.filter((t) => t.id !== id) });
  },
}));
