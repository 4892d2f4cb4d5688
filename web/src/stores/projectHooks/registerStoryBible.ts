// Hands the story bible to the project store: characters and locations (one file each under
// "reference/"), "relationships.json", "story-bible.json", and the plot grid in project.json's
// settings. Also the deletion of a character's or a location's file. Registered once at start-up.
import { usePersistenceStore, registerProjectHooks } from "../persistenceStore";
import { useCharacterStore } from "../characterStore";
import { useLocationStore } from "../locationStore";
import { usePlotGridStore } from "../plotGridStore";
import { useRelationshipStore } from "../relationshipStore";
import { storyBibleFile, useStoryBibleStore } from "../storyBibleStore";
import { fileSystem } from "../../services/project/fileSystem";
import { isSafeName } from "../../services/project/fileSystem";
import type { ProjectHooks } from "../../services/project/persistence";
import {
  CHARACTERS_DIR,
  type EnvelopeAdapter,
  type FolderRecordAdapter,
  LOCATIONS_DIR,
  type RecordStores,
  registerRecordStores,
} from "../../services/project/recordFiles";
import { plotGridFromSettings } from "../../services/storyBible/plotGrid";
import { type CharacterRecord, type LocationRecord, relationshipFile } from "../../services/storyBible/records";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Adapters of the four story-bible stores over the project store's record files. */
export function storyBibleAdapters(): Pick<RecordStores, "characters" | "locations" | "relationships" | "storyBible"> {
  const characters: FolderRecordAdapter = {
    all: () => useCharacterStore.getState().characters as unknown as CharacterRecord[] & { id: string }[],
    load: (records) => useCharacterStore.getState().loadCharacters(records),
    dirtyIds: () => useCharacterStore.getState().dirtyCharacterIds,
    markClean: (id) => useCharacterStore.getState().markCharacterClean(id),
    setFileInfo: (id, info) => useCharacterStore.getState().setCharacterFilename(id, info._filename),
    clear: () => useCharacterStore.getState().clearCharacters(),
  };
  const locations: FolderRecordAdapter = {
    all: () => useLocationStore.getState().locations as unknown as LocationRecord[] & { id: string }[],
    load: (records) => useLocationStore.getState().loadLocations(records),
    dirtyIds: () => useLocationStore.getState().dirtyLocationIds,
    markClean: (id) => useLocationStore.getState().markLocationClean(id),
    setFileInfo: (id, info) => useLocationStore.getState().setLocationFilename(id, info._filename),
    clear: () => useLocationStore.getState().clearLocations(),
  };
  // The list written is the one the write started with; a change meanwhile stays dirty.
  let writtenRelationships: unknown = null;
  const relationships: EnvelopeAdapter = {
    toFile() {
      const list = useRelationshipStore.getState().relationships;
      writtenRelationships = list;
      return { type: "relationships", relationships: list.map(relationshipFile) };
    },
    fromFile: (value) => useRelationshipStore.getState().loadRelationships(Array.isArray(value) ? value : []),
    dirty: () => useRelationshipStore.getState().dirty,
    markClean() {
      if (useRelationshipStore.getState().relationships === writtenRelationships) useRelationshipStore.getState().markClean();
      writtenRelationships = null;
    },
    clear: () => useRelationshipStore.getState().reset(),
  };
  let writtenBible: unknown = null;
  const storyBible: EnvelopeAdapter = {
    toFile() {
      const file = storyBibleFile();
      writtenBible = [file.characters, file.locations, file.relationships];
      return file;
    },
    fromFile(value) {
      if (isObject(value) && value.type === "story-bible") useStoryBibleStore.getState().loadResults(value);
      else useStoryBibleStore.getState().reset();
    },
    dirty: () => useStoryBibleStore.getState().dirty,
    markClean() {
      const s = useStoryBibleStore.getState();
      const w = writtenBible as unknown[] | null;
      if (w && w[0] === s.characters && w[1] === s.locations && w[2] === s.relationships) s.markClean();
      writtenBible = null;
    },
    clear: () => useStoryBibleStore.getState().reset(),
  };
  return { characters, locations, relationships, storyBible };
}

/** The project-store hooks of the plot grid: `settings.plotGrid` of project.json. */
export function plotGridHooks(): ProjectHooks {
  let written: number | null = null;
  const grid = () => usePlotGridStore.getState();
  return {
    loadProjectSettings(settings) {
      grid().reset();
      grid().loadPlotGrid(plotGridFromSettings(settings.plotGrid));
    },
    manifestExtras() {
      written = grid().revision;
      return { plotGrid: grid().toJSON() };
    },
    manifestWritten() {
      if (written !== null) grid().markClean(written);
      written = null;
    },
    projectSettingsDirty: () => grid().dirty,
    clearProjectStores: () => grid().reset(),
    chapterDeleted: (chapterId) => grid().removeBeatsForChapter(chapterId),
  };
}

async function deleteReferenceFile(dir: string, filename: string | null, label: string): Promise<void> {
  const handle = usePersistenceStore.getState().projectHandle;
  if (!handle || !filename || !isSafeName(filename)) return;
  try {
    await fileSystem.deleteFile(handle, `${dir}/${filename}`);
  } catch (error) {
    console.error(label, error);
  }
}

/** Removes the character from its store, then its file. */
export async function deleteCharacterFile(id: string): Promise<void> {
  const filename = useCharacterStore.getState().deleteCharacter(id);
  await deleteReferenceFile(CHARACTERS_DIR, filename, "Failed to delete character file:");
}

/** Deletes the file of a character merged into another (the record is already gone). */
export const deleteMergedCharacterFile = (filename: string | null) =>
  deleteReferenceFile(CHARACTERS_DIR, filename, "Failed to delete merged character file:");

/** Removes the location from its store, then its file. */
export async function deleteLocationFile(id: string): Promise<void> {
  const filename = useLocationStore.getState().deleteLocation(id);
  await deleteReferenceFile(LOCATIONS_DIR, filename, "Failed to delete location file:");
}

let registered = false;

export function registerStoryBible(): void {
  if (registered) return;
  registered = true;
  registerRecordStores(storyBibleAdapters());
  registerProjectHooks(plotGridHooks());
}
