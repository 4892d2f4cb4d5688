// The "Details" panel of the write view: the open scene's metadata with its chapter and part.
import { Fragment } from "react";
import { useLabels } from "../../hooks/useLabels";
import { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY, type HeaderField, useEditorStore } from "../../stores/editorStore";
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

export function MetaInspector() {
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const scenes = useEditorStore((s) => s.scenes);
  const chapters = useEditorStore((s) => s.chapters);
  const parts = useEditorStore((s) => s.parts);
  const headerOrder = useEditorStore((s) => s.sceneHeaderOrder);
  const headerVisibility = useEditorStore((s) => s.sceneHeaderVisibility);
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const labels = useLabels();
  const pattern = useMetaSearchPattern();

  const scene = activeSceneId ? scenes.find((s) => s.id === activeSceneId) : undefined;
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
  const inherited = useEditorStore.getState().getEffectiveSceneContext(scene.id);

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
