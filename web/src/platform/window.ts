import { invokePlugin, listen } from "./bridge";

export const MAIN_WINDOW = "main";
export const CLOSE_REQUESTED_EVENT = "hostkit://close-requested";
export const DRAG_DROP_EVENT = "hostkit://drag-drop";

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths: string[];
  position: { x: number; y: number };
}

const windowCommand =
  <T>(command: string) =>
  (label: string = MAIN_WINDOW): Promise<T> =>
    invokePlugin<T>("window", command, { label });

export const showWindow = windowCommand<void>("show");
export const setWindowFocus = windowCommand<void>("set_focus");
export const unminimizeWindow = windowCommand<void>("unminimize");
/** Closes the window without asking the page again. */
export const destroyWindow = windowCommand<void>("destroy");
/** Asks to close: while a close-requested handler is registered, only the event is emitted. */
export const closeWindow = windowCommand<void>("close");
export const isWindowVisible = windowCommand<boolean>("is_visible");
export const isWindowMinimized = windowCommand<boolean>("is_minimized");
export const isWindowFocused = windowCommand<boolean>("is_focused");
export const windowTitle = windowCommand<string>("title");
export const windowScaleFactor = windowCommand<number>("scale_factor");
export const windowInnerSize = windowCommand<PhysicalSize>("inner_size");

/**
 * While registered, closing the main window only calls `handler`; the page closes it for
 * real with `destroyWindow`.
 */
export const onCloseRequested = (handler: () => void) => listen<unknown>(CLOSE_REQUESTED_EVENT, () => handler());

export const onDragDrop = (handler: (event: DragDropEvent) => void) => listen<DragDropEvent>(DRAG_DROP_EVENT, handler);
