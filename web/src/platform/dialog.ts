import { invokePlugin } from "./bridge";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export type DialogKind = "info" | "warning" | "error";

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: DialogKind;
  okLabel?: string;
}

export interface ConfirmDialogOptions extends MessageDialogOptions {
  cancelLabel?: string;
}

/** The chosen path (a list with `multiple`), or null when the user cancels. */
export function openDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(options?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export function openDialog(options?: OpenDialogOptions): Promise<string | string[] | null>;
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invokePlugin("dialog", "open", options);
}

export const saveDialog = (options: SaveDialogOptions = {}) =>
  invokePlugin<string | null>("dialog", "save", options);

export const messageDialog = (message: string, options: MessageDialogOptions = {}) =>
  invokePlugin<void>("dialog", "message", { ...options, message });

export const askDialog = (message: string, options: ConfirmDialogOptions = {}) =>
  invokePlugin<boolean>("dialog", "ask", { ...options, message });

export const confirmDialog = (message: string, options: ConfirmDialogOptions = {}) =>
  invokePlugin<boolean>("dialog", "confirm", { ...options, message });
