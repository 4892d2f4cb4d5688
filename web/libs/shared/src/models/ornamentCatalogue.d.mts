export interface OrnamentSet {
  name: string;
  count: number;
  category: string;
  alsoMisc: boolean;
  genres: string[];
  preview: string;
  motif: string;
  words: string[];
  extra: [string, number, number?][];
}

export interface CatalogueEntry {
  readonly id: string;
  readonly name: string;
  readonly type: "svg";
  readonly previewText: string;
  readonly tags: string[];
  readonly genre: string[];
  readonly defaultSize: number;
  readonly defaultSpacingAbove: string;
  readonly defaultSpacingBelow: string;
}

export declare const ORNAMENT_SETS: readonly OrnamentSet[];
export declare function hashText(text: string): number;
export declare function seededRandom(seed: number): () => number;
export declare function displaySetName(set: string): string;
export declare function artworkIsWide(id: string, motif: string): boolean;
export declare function getOrnamentCatalogue(): readonly CatalogueEntry[];
export declare function catalogueSetOf(id: string): OrnamentSet | null;
