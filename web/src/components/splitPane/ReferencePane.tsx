// The reference pane: its header, the content picker and the shown target.
import { useState } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { REF_TYPE, useSplitPaneStore } from "../../stores/splitPaneStore";
import { useNotebookItems } from "./notebookSource";
import { ReferenceContentPicker } from "./ReferenceContentPicker";
import { ReferencePaneHeader } from "./ReferencePaneHeader";
import { ReferenceCharacterView, ReferenceLocationView, ReferenceNotebookView, ReferenceSceneEditor } from "./ReferenceViews";
import { targetName } from "./referenceModel";

function Notice({ title, detail }: { title: string; detail: string }) {
  return (
    <div className="reference-notice">
      <strong>{title}</strong>
      <p>{detail}</p>
    </div>
  );
}

function ReferenceContent() {
  const target = useSplitPaneStore((s) => s.referenceTarget);
  const editable = useSplitPaneStore((s) => s.editable);
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  if (!target) {
    return <Notice title="No reference selected" detail="Click the header above to choose a scene, character, location, or notebook item." />;
  }
  switch (target.type) {
    case REF_TYPE.SCENE:
      if (target.id === activeSceneId) {
        return (
          <Notice title="Scene already open" detail="This scene is already active in the primary editor. Choose a different scene to reference." />
        );
      }
      return <ReferenceSceneEditor sceneId={target.id} editable={editable} />;
    case REF_TYPE.NOTEBOOK:
      return <ReferenceNotebookView itemId={target.id} editable={editable} />;
    case REF_TYPE.CHARACTER:
      return <ReferenceCharacterView characterId={target.id} />;
    case REF_TYPE.LOCATION:
      return <ReferenceLocationView locationId={target.id} />;
  }
}

export function ReferencePane() {
  const [picking, setPicking] = useState(false);
  const target = useSplitPaneStore((s) => s.referenceTarget);
  const scenes = useEditorStore((s) => s.scenes);
  const chapters = useEditorStore((s) => s.chapters);
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const notebookItems = useNotebookItems();
  const name = target ? targetName(target, { scenes, chapters, characters, locations, notebookItems }) : null;
  return (
    <div className="reference-pane">
      <ReferencePaneHeader name={name} onOpenPicker={() => setPicking(true)} />
      <div className="reference-body">
        {picking && <ReferenceContentPicker onClose={() => setPicking(false)} />}
        <ReferenceContent />
      </div>
    </div>
  );
}
