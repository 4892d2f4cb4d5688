// The "Details" panel of the write view: the open scene's metadata with its chapter and part.
import { Fragment, useRef } from "react";
import { useShallow } from "zustand/react/shallow";
import { useLabels } from "../../hooks/useLabels";
import { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY, type HeaderField, type SceneRecord, useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { ChapterOrnamentOverrides } from "../ornaments/ChapterOrnamentOverrides";
import { InspectorSection } from "./InspectorSection";
import { useMetaSearchPattern } from "./metaSearch";
import {
  ChapterSubtitleInput,
  ChapterTitleInput,
  ChapterTypeSelector,
  HeaderVisibilityToggle,
  LocationChip,
  PartTitleInput,
  PovChip,
  PurposeChip,
  ReadOnlyCharacters,
  SceneTitleInput,
  TimelineChip,
  isHiddenFromHeader,
} from "./SceneMetaHeader";
import "./inspector.css";

/** The project's scene-header fields in order, without those it hides. */
export function visibleHeaderFields(order: readonly HeaderField[] | null, visibility: Partial<Record<HeaderField, boolean>> | null): HeaderField[] {
  const fields = order && order.length > 0 ? order : DEFAULT_HEADER_ORDER;
  const shown = visibility ?? DEFAULT_HEADER_VISIBILITY;
  return fields.filter((f) => shown[f] !== false);
}

// What typing and the caret change of a scene; the panel shows none of it, and its fields write
// back only the field they edit.
const UNSHOWN = new Set<string>(["content", "wordCount", "modifiedAt", "lastCursorPos"]);

const sameShown = (a: SceneRecord, b: SceneRecord) => {
  const keys = Object.keys(a) as (keyof SceneRecord)[];
  return keys.length === Object.keys(b).length && keys.every((k) => UNSHOWN.has(k) || a[k] === b[k]);
};

/** The open scene as the panel shows it: the same record until a field it shows changes. */
function useShownScene(activeSceneId: string | null): SceneRecord | undefined {
  const kept = useRef<SceneRecord | undefined>(undefined);
  return useEditorStore((s) => {
    const scene = activeSceneId ? s.scenes.find((x) => x.id === activeSceneId) : undefined;
    if (scene && kept.current && kept.current.id === scene.id && sameShown(kept.current, scene)) return kept.current;
    kept.current = scene;
    return scene;
  });
}

export function MetaInspector() {
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const scene = useShownScene(activeSceneId);
  // What the scene takes from the scenes before it in its chapter.
  const inherited = useEditorStore(useShallow((s) => s.getEffectiveSceneContext(activeSceneId ?? "")));
  const chapters = useEditorStore((s) => s.chapters);
  const parts = useEditorStore((s) => s.parts);
  const headerOrder = useEditorStore((s) => s.sceneHeaderOrder);
  const headerVisibility = useEditorStore((s) => s.sceneHeaderVisibility);
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const labels = useLabels();
  const pattern = useMetaSearchPattern();

  if (!scene) {
    return (
      <div className="inspector meta-inspector">
        <p className="inspector-empty">Select a scene to view metadata.</p>
      </div>
    );
  }
  const chapter = scene.chapterId ? chapters.find((c) => c.id === scene.chapterId) : undefined;
  const part = chapter?.partId ? parts.find((p) => p.id === chapter.partId) : undefined;
  const firstOfPart = !!part && chapters.find((c) => c.partId === part.id)?.id === chapter?.id;
  const showPartTitle = !!part && parts.length > 1 && firstOfPart;

  const headerField = (field: HeaderField) => {
    if (field === "title") {
      return <SceneTitleInput key="title" scene={scene} sceneWord={labels.scene} pattern={pattern} />;
    }
    const dimmed = isHiddenFromHeader(scene, field);
    const chip =
      field === "location" ? (
        <LocationChip scene={scene} inheritedLocationId={inherited.locationId} locations={locations} pattern={pattern} dimmed={dimmed} />
      ) : (
        <TimelineChip
          scene={scene}
          field={field}
          inherited={field === "date" ? inherited.timelineDate : inherited.timelineLabel}
          pattern={pattern}
          dimmed={dimmed}
        />
      );
    return (
      <div key={field} className="meta-header-row" data-field={field}>
        {chip}
        <HeaderVisibilityToggle scene={scene} field={field} />
      </div>
    );
  };

  // Section bodies are keyed by scene: switching scenes replaces every value shown and drops
  // half-typed text, while each section keeps its open state.
  return (
    <div className="inspector meta-inspector">
      <h2 className="inspector-heading">Details</h2>
      {chapter && (
        <InspectorSection title="Chapter Info" initiallyOpen={false}>
          <Fragment key={scene.id}>
            <ChapterTypeSelector chapter={chapter} chapterWord={labels.chapter} />
            <ChapterTitleInput chapter={chapter} chapterWord={labels.chapter} pattern={pattern} />
            <ChapterSubtitleInput scene={scene} />
            {showPartTitle && part && <PartTitleInput part={part} partWord={labels.part} pattern={pattern} />}
          </Fragment>
        </InspectorSection>
      )}
      <InspectorSection title="Scene Info" initiallyOpen>
        <Fragment key={scene.id}>{visibleHeaderFields(headerOrder, headerVisibility).map(headerField)}</Fragment>
      </InspectorSection>
      <InspectorSection title="Characters & Tags" initiallyOpen={false}>
        <Fragment key={scene.id}>
          <PovChip scene={scene} characters={characters} pattern={pattern} />
          <ReadOnlyCharacters scene={scene} characters={characters} />
          <PurposeChip scene={scene} pattern={pattern} />
        </Fragment>
      </InspectorSection>
      {chapter && (
        <InspectorSection title="Chapter Ornaments" initiallyOpen={false}>
          <ChapterOrnamentOverrides chapterId={chapter.id} />
        </InspectorSection>
      )}
    </div>
  );
}
