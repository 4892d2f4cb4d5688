// The busy cursor shown while a native open or save dialog is on its way.

let touched: HTMLElement[] = [];

export function showProgressCursor(): void {
  touched = [];
  document.body.style.cursor = "progress";
  touched.push(document.body);
  for (const el of Array.from(document.querySelectorAll<HTMLElement>(":hover"))) {
    const cursor = getComputedStyle(el).cursor;
    if (cursor && cursor !== "auto" && cursor !== "default") {
      el.style.cursor = "progress";
      touched.push(el);
    }
  }
}

export function clearProgressCursor(): void {
  for (const el of touched) el.style.cursor = "";
  touched = [];
}

export function withDialogCursor<A extends unknown[], R>(dialog: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  return async (...args: A) => {
    showProgressCursor();
    try {
      await new Promise((resolve) => setTimeout(resolve, 150));
      return await dialog(...args);
    } finally {
      clearProgressCursor();
    }
  };
}
