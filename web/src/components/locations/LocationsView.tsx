// The locations view: the sorted list with usage counts, the active location's details, where it
// is used in the manuscript, and renaming throughout the manuscript.
import { MapPin } from "lucide-react";
import { useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import { useEditorStore } from "../../stores/editorStore";
import { type LocationRecord, useLocationStore } from "../../stores/locationStore";
import { deleteLocationFile } from "../../stores/projectHooks/registerStoryBible";
import { getChapterHeading, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { byName } from "../../services/storyBible/characters";
import { NEW_LOCATION_NAME } from "../../services/storyBible/records";
import { Button } from "../ui/Button";
import { Input, Textarea } from "../ui/Input";
import { ConfirmDialog } from "../ui/Modal";
import { RecordList, SplitPanes, useRenameCheck } from "../storyBible/panes";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** The message of the delete question: a warning when scenes use the location. */
export function deleteLocationMessage(name: string, sceneCount: number): string {
  return sceneCount > 0
    ? `"${name}" is referenced in ${plural(sceneCount, "scene")}. Deleting it will remove the location assignment from those scenes. This cannot be undone.`
    : `Are you sure you want to delete "${name}"? This cannot be undone.`;
}

/** Removes the location, its file and every scene's assignment of it. */
export async function deleteLocationEverywhere(id: string): Promise<void> {
  const editor = useEditorStore.getState();
  for (const scene of editor.scenes) if (scene.locationId === id) editor.updateScene(scene.id, { locationId: null });
  await deleteLocationFile(id);
}

function LocationList() {
  const locations = useLocationStore((s) => s.locations);
  const activeId = useLocationStore((s) => s.activeLocationId);
  const scenes = useEditorStore((s) => s.scenes);
  const [deleting, setDeleting] = useState<LocationRecord | null>(null);
  const uses = (id: string) => scenes.filter((s) => s.locationId === id).length;
  const deletingUses = deleting ? uses(deleting.id) : 0;
  return (
    <>
      <RecordList
        noun="Location"
        items={[...locations].sort(byName).map((l) => ({ id: l.id, label: l.name, icon: <MapPin size={12} />, badge: uses(l.id) }))}
        activeId={activeId}
        onSelect={(id) => useLocationStore.getState().setActiveLocation(id)}
        onAdd={() => useLocationStore.getState().addLocation()}
        onDelete={(id) => setDeleting(locations.find((l) => l.id === id) ?? null)}
      />
      <ConfirmDialog
        isOpen={deleting !== null}
        title="Delete Location"
        message={deleting ? deleteLocationMessage(deleting.name, deletingUses) : ""}
        confirmLabel="Delete"
        variant={deletingUses > 0 ? "warning" : "danger"}
        onConfirm={() => {
          if (deleting) void deleteLocationEverywhere(deleting.id);
          setDeleting(null);
        }}
        onCancel={() => setDeleting(null)}
      />
    </>
  );
}

function Usage({ location }: { location: LocationRecord }) {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const labels = useLabels();
  const groups = chapters
    .map((c) => ({ chapter: c, scenes: scenes.filter((s) => s.chapterId === c.id && s.locationId === location.id).sort((a, b) => a.order - b.order) }))
    .filter((g) => g.scenes.length > 0);
  const count = groups.reduce((n, g) => n + g.scenes.length, 0);
  const open = (chapterId: string, sceneId: string) => {
    const editor = useEditorStore.getState();
    editor.setActiveChapter(chapterId);
    editor.setActiveScene(sceneId);
    editor.navigateToView("write");
  };
  return (
    <div className="sb-field">
      <span className="sb-field-label">Manuscript Usage</span>
      {count === 0 ? (
        <p className="sb-muted">Not used in any scenes</p>
      ) : (
        <>
          <p className="sb-muted">
            {plural(count, "scene")} across {plural(groups.length, "chapter")}
          </p>
          {groups.map((g) => (
            <div key={g.chapter.id}>
              <div className="sb-usage-chapter">{getChapterHeading(g.chapter, getNumberedIndex(chapters, g.chapter.id), labels)}</div>
              <div className="sb-usage-scenes">
                {g.scenes.map((s) => (
                  <Button key={s.id} variant="secondary" size="xs" onClick={() => open(g.chapter.id, s.id)}>
                    {s.title || "Untitled Scene"}
                  </Button>
                ))}
              </div>
            </div>
          ))}
        </>
      )}
    </div>
  );
}

function LocationDetail({ location }: { location: LocationRecord }) {
  const rename = useRenameCheck(location.id, location.name, NEW_LOCATION_NAME);
  const update = (fields: Partial<LocationRecord>) => useLocationStore.getState().updateLocation(location.id, fields);
  return (
    <>
      <label>
        Name
        <Input
          value={location.name}
          onChange={(e) => update({ name: e.target.value })}
          onBlur={rename.onBlur}
        />
      </label>
      <label>
        Description
        <Textarea rows={6} placeholder="Describe this location..." value={location.description} onChange={(e) => update({ description: e.target.value })} />
      </label>
      <Usage location={location} />
      {rename.dialog}
    </>
  );
}

export function LocationsView() {
  const active = useLocationStore((s) => s.locations.find((l) => l.id === s.activeLocationId) ?? null);
  return (
    <div className="sb-view sb-view-panes" data-view="locations">
      <SplitPanes
        initial={356}
        list={<LocationList />}
        detail={active ? <LocationDetail location={active} /> : <p className="sb-detail-empty">Select a location or create a new one</p>}
      />
    </div>
  );
}
