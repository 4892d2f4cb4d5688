import type { Plugin } from "vite";
import type { CatalogueEntry } from "../libs/shared/src/models/ornamentCatalogue.mjs";

export declare function renderOrnamentSvg(entry: CatalogueEntry): string;
export declare function writeOrnamentFiles(dir: string): number;
export declare function ornamentArtwork(): Plugin;
