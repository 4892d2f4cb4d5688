// The inspector's search marks: while the find panel is open with a term and its metadata
// option on, fields whose text holds a match are drawn marked.
import { buildSearchPattern } from "../../services/search/searchPattern";
import { useFindReplaceStore } from "../../stores/findReplaceStore";

export const SEARCH_MATCH_CLASS = "search-match-meta";

/** Whether some match of the pattern lies in the text. */
export function textMatches(pattern: RegExp | null, text: string | null | undefined): boolean {
  if (!pattern || !text) return false;
  pattern.lastIndex = 0;
  const found = pattern.test(text);
  pattern.lastIndex = 0;
  return found;
}

/** The term as typed (operator prefix included) compiled by the search rules; null when no marks apply. */
export function useMetaSearchPattern(): RegExp | null {
  const isOpen = useFindReplaceStore((s) => s.isOpen);
  const term = useFindReplaceStore((s) => s.searchTerm);
  const includeMetadata = useFindReplaceStore((s) => s.includeMetadata);
  const caseSensitive = useFindReplaceStore((s) => s.caseSensitive);
  const wholeWord = useFindReplaceStore((s) => s.wholeWord);
  const useRegex = useFindReplaceStore((s) => s.useRegex);
  if (!isOpen || !includeMetadata || term === "") return null;
  return buildSearchPattern(term, { caseSensitive, wholeWord, useRegex });
}

export const matchClass = (pattern: RegExp | null, ...texts: (string | null | undefined)[]): string =>
  texts.some((t) => textMatches(pattern, t)) ? SEARCH_MATCH_CLASS : "";
