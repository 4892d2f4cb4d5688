// The three text formats an imported file is read in.

export const FORMAT_MARKDOWN = "markdown";
export const FORMAT_PLAINTEXT = "plaintext";
export const FORMAT_ULYSSES = "ulysses";

export type ImportFormat = typeof FORMAT_MARKDOWN | typeof FORMAT_PLAINTEXT | typeof FORMAT_ULYSSES;
