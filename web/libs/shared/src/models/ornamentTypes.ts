// The record of one ornament, shared by built-in, project and global ornaments.

export type OrnamentType = "unicode" | "textPattern" | "svg" | "image";

export interface OrnamentDefinition {
  /** The only thing other records store. */
  id: string;
  name: string;
  type: OrnamentType;
  /** The text to print, inline SVG markup, or the image path; absent for catalogue artwork. */
  value?: string;
  /** Stands for the ornament where its artwork cannot be shown. */
  previewText: string;
  tags: string[];
  genre?: string[];
  defaultSize: number;
  defaultSpacingAbove: string;
  defaultSpacingBelow: string;
  /** Global image ornaments: absolute path of the copy in the application-data folder. */
  globalPath?: string;
  /** Legacy field of old stored project ornaments. */
  category?: string;
}
