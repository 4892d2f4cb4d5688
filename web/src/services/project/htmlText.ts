// Plain-text helpers over scene HTML.
import { countWordsInHtmlText } from "../../utils/wordCount";

/** Text with every tag replaced by a space, white space collapsed and trimmed. */
export const htmlToPlainText = (html: string): string =>
  html.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim();

/** Words of scene HTML, counted as the editor counts them. */
export const countWordsInHtml = (html: string): number => countWordsInHtmlText(html);

export const joinScenesAsHtml = (scenes: readonly string[]): string => scenes.join('<hr class="scene-break">');

/** Removes every style attribute (double- or single-quoted) with the white space before it. */
export const stripInlineStyles = (html: string): string => html.replace(/\s*style\s*=\s*("[^"]*"|'[^']*')/gi, "");

/** Unwraps quotations and turns headings into paragraphs, keeping their attributes. */
export const normalizeSectionHtml = (html: string): string =>
  html
    .replace(/<\/?blockquote\b[^>]*>/gi, "")
    .replace(/<h[1-6]\b([^>]*)>/gi, "<p$1>")
    .replace(/<\/h[1-6]\s*>/gi, "</p>");
