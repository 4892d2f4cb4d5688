// Layers that blur what lies under them: modal dialogs, the busy overlays and the cover lightbox.
// The blur is a filter on what a layer covers (the page, or the panel of the dialog the layer opens
// in), set once when the layer comes, not a backdrop filter: the compositor works a backdrop filter
// out again for every frame it draws above it (a turning spinner made that a blur of the whole
// window each frame), and a page painted without compositing draws it not at all.
import { type ReactNode, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";

/** The attribute that holds how many layers cover an element; styles.css blurs what it covers. */
export const BLUR_UNDER = "data-blur-under";
/** The attribute of a modal dialog that a later one lies over; styles.css blurs it. */
export const COVERED = "data-covered";

/**
 * Blurs what `host` shows under its layers (the page for the body, the panel for a dialog) until
 * the returned function is called; layers are counted, so the blur goes with the last of them.
 */
export function blurUnder(host: Element): () => void {
  const count = () => Number(host.getAttribute(BLUR_UNDER) ?? 0);
  host.setAttribute(BLUR_UNDER, String(count() + 1));
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = count() - 1;
    if (left > 0) host.setAttribute(BLUR_UNDER, String(left));
    else host.removeAttribute(BLUR_UNDER);
  };
}

// The open modal dialogs, in the order they opened: each but the last is covered.
const openModals: HTMLDialogElement[] = [];
const modalListeners = new Set<() => void>();

function markCovered() {
  openModals.forEach((d, i) => d.toggleAttribute(COVERED, i < openModals.length - 1));
  modalListeners.forEach((listener) => listener());
}

/** The modal dialog on top, where alone controls take clicks and keys; null when none is open. */
export function topModal(): HTMLDialogElement | null {
  return openModals.at(-1) ?? null;
}

/** The modal dialog on top, kept current. */
export function useTopModal(): HTMLDialogElement | null {
  return useSyncExternalStore((listener) => {
    modalListeners.add(listener);
    return () => void modalListeners.delete(listener);
  }, topModal);
}

/** A modal dialog opens over the page and over the dialogs open before it; call the result when it closes. */
export function openModalLayer(dialog: HTMLDialogElement): () => void {
  const release = blurUnder(document.body);
  openModals.push(dialog);
  markCovered();
  return () => {
    release();
    const at = openModals.indexOf(dialog);
    if (at >= 0) openModals.splice(at, 1);
    dialog.removeAttribute(COVERED);
    markCovered();
  };
}

/**
 * A full-window layer over what it is rendered in: put beside the page (or beside the panel of the
 * dialog it is rendered in), which it blurs while it is shown.
 */
export function BlurLayer({ children }: { children: ReactNode }) {
  const anchor = useRef<HTMLSpanElement>(null);
  const [host, setHost] = useState<Element | null>(null);
  useLayoutEffect(() => {
    const at = anchor.current?.closest("dialog") ?? document.body;
    setHost(at);
    return blurUnder(at);
  }, []);
  return (
    <>
      <span ref={anchor} hidden />
      {host && createPortal(children, host)}
    </>
  );
}
