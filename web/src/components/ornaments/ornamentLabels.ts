import { type OrnamentDefinition, resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";

/** "<preview> <name>" of an id, or the bare id when it resolves nowhere. */
export function ornamentLabel(id: string, customOrnaments: readonly OrnamentDefinition[]): string {
  const ornament = resolveOrnament(id, customOrnaments);
  return ornament ? `${ornament.previewText} ${ornament.name}` : id;
}

/** A scale factor written with one decimal and an x: 1.0x, 2.5x. */
export const formatScale = (value: number) => `${value.toFixed(1)}x`;
