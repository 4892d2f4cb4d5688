// The one way the page turns a failure into a message: a rejected native call, a thrown error,
// or the error record of a service result.

const isBlank = (text: string) => text === "" || text === "{}";

/**
 * The message of a failure: the text itself, an error's or error record's message, or the
 * value as JSON. With a fallback, a failure that says nothing (none at all, an empty text or
 * message, an empty object) gives the fallback instead.
 */
export function errorMessage(error: unknown, fallback?: string): string {
  let text: string;
  if (typeof error === "string") text = error;
  else if (error instanceof Error) text = error.message;
  else if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    text = (error as { message: string }).message;
  } else {
    try {
      text = JSON.stringify(error) ?? String(error);
    } catch {
      text = String(error);
    }
  }
  if (fallback === undefined) return text;
  return error === null || error === undefined || isBlank(text) ? fallback : text;
}
