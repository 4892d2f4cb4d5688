// What the reference pane shows for each kind of target.
import { formatCount } from "../../utils/wordCount";
import { useMemo } from "react";
import { getChapterHeading, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { useLabels } from "../../hooks/useLabels";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { useNotebookItems } from "./notebookSource";
import { ReferenceDocument } from "./ReferenceDocument";
import { createReferenceNotebookExtensions, createReferenceSceneExtensions } from "./referenceExtensions";
import { type CharacterView, type LocationView, appearanceLine, sceneAppearances, text } from "./referenceModel";

const storedSceneHtml = (id: string) => useEditorStore.getState().scenes.find((s) => s.id === id)?.content ?? "";

const Missing = ({ children }: { children: string }) => <div className="reference-missing">{children}</div>;

export function ReferenceSceneEditor({ sceneId, editable }: { sceneId: string; editable: boolean }) {
  const scene = useEditorStore((s) => s.scenes.find((x) => x.id === sceneId));
  const chapters = useEditorStore((s) => s.chapters);
  const labels = useLabels();
  const extensions = useMemo(createReferenceSceneExtensions, []);
  if (!scene) return <Missing>Scene not found</Missing>;
  const chapter = scene.chapterId ? chapters.find((c) => c.id === scene.chapterId) : undefined;
  const heading = chapter ? getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels) : "Untitled chapter";
  return (
    <div className="reference-view reference-scene">
      <div className="reference-context">
        <span>{heading}</span>
        <span className="reference-sep"> › </span>
        <span>{scene.title || "Untitled scene"}</span>
        <span className="reference-words">{`${formatCount(scene.wordCount)} words`}</span>
      </div>
      <ReferenceDocument kind="scene" id={scene.id} readHtml={() => storedSceneHtml(scene.id)} editable={editable} extensions={extensions} />
    </div>
  );
}

export function ReferenceNotebookView({ itemId, editable }: { itemId: string; editable: boolean }) {
  const item = useNotebookItems().find((n) => n.id === itemId);
  const extensions = useMemo(createReferenceNotebookExtensions, []);
  if (!item) return <Missing>Notebook item not found</Missing>;
  return (
    <div className="reference-view reference-notebook">
      <div className="reference-context">
        <strong>{text(item.title) ?? "Untitled note"}</strong>
        {(item.tags ?? []).map((t) => (
          <span key={t} className="reference-tag">{`#${t}`}</span>
        ))}
      </div>
      <ReferenceDocument kind="notebook" id={item.id} readHtml={() => item.content ?? ""} editable={editable} extensions={extensions} />
    </div>
  );
}

function Block({ title, value }: { title: string; value: unknown }) {
  const body = text(value);
  if (!body) return null;
  return (
    <div className="reference-block">
      <h4>{title}</h4>
      <p className="reference-multiline">{body}</p>
    </div>
  );
}

export function ReferenceCharacterView({ characterId }: { characterId: string }) {
  const characters: readonly CharacterView[] = useCharacterStore((s) => s.characters);
  const scenes = useEditorStore((s) => s.scenes);
  const chapters = useEditorStore((s) => s.chapters);
  const labels = useLabels();
  const character = characters.find((c) => c.id === characterId);
  if (!character) return <Missing>Character not found</Missing>;
  const aliases = Array.isArray(character.aliases) ? character.aliases.filter((a): a is string => typeof a === "string" && a !== "") : [];
  const appearances = sceneAppearances({ scenes, chapters }, (s) => s.pov === character.id || (s.characters ?? []).includes(character.id));
  return (
    <div className="reference-view reference-profile">
      <h3>{character.name}</h3>
      {text(character.role) && <div className="reference-role">{text(character.role)}</div>}
      {aliases.length > 0 && (
        <div className="reference-block">
          <h4>Aliases</h4>
          <p>{aliases.join(", ")}</p>
        </div>
      )}
      <Block title="Description" value={character.description} />
      <Block title="Notes" value={character.notes} />
      <div className="reference-block">
        <h4>{`Appearances (${appearances.length})`}</h4>
        {appearances.length === 0 ? (
          <p className="reference-muted">No scene appearances tagged</p>
        ) : (
          <ul className="reference-list">
            {appearances.map((s) => (
              <li key={s.id}>
                {appearanceLine(s, { chapters }, labels)}
                {s.pov === character.id && <span className="reference-pov">POV</span>}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}

export function ReferenceLocationView({ locationId }: { locationId: string }) {
  const locations: readonly LocationView[] = useLocationStore((s) => s.locations);
  const scenes = useEditorStore((s) => s.scenes);
  const chapters = useEditorStore((s) => s.chapters);
  const labels = useLabels();
  const location = locations.find((l) => l.id === locationId);
  if (!location) return <Missing>Location not found</Missing>;
  const used = sceneAppearances({ scenes, chapters }, (s) => s.locationId === location.id);
  return (
    <div className="reference-view reference-profile">
      <h3>{location.name}</h3>
      <Block title="Description" value={location.description} />
      <Block title="Notes" value={location.notes} />
      <div className="reference-block">
        <h4>{`Used in (${used.length} ${used.length === 1 ? "scene" : "scenes"})`}</h4>
        {used.length === 0 ? (
          <p className="reference-muted">Not assigned to any scenes</p>
        ) : (
          <ul className="reference-list">
            {used.map((s) => (
              <li key={s.id}>{appearanceLine(s, { chapters }, labels)}</li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
