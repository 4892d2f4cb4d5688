// The reduced extension sets of the reference pane's editors: no spell check, comments,
// search highlight or analysis marks.
import type { AnyExtension } from "@tiptap/core";
import TextAlign from "@tiptap/extension-text-align";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { CharacterCount } from "@tiptap/extensions";
import StarterKit from "@tiptap/starter-kit";
import { FontFamilyMark } from "../../extensions/FontFamilyMark";
import { OrnamentBlockWithView, OrnamentInlineWithView } from "../../extensions/OrnamentNodeView";
import { ResizableImage } from "../../extensions/ResizableImage";
import { TypographyRules } from "../../extensions/typography";
import { countEditorWords } from "../../extensions/wordCount";

const base = (): AnyExtension[] => [
  StarterKit.configure({ heading: { levels: [1, 2, 3] }, horizontalRule: false }),
  TypographyRules,
  TextAlign.configure({ types: ["heading", "paragraph"], alignments: ["left", "center", "right"], defaultAlignment: "left" }),
];

/** A scene shown beside the main editor. */
export function createReferenceSceneExtensions(): AnyExtension[] {
  return [
    ...base(),
    CharacterCount.configure({ wordCounter: countEditorWords }),
    ResizableImage,
    OrnamentBlockWithView,
    OrnamentInlineWithView,
    FontFamilyMark,
  ];
}

/** A notebook item shown beside the main editor. */
export function createReferenceNotebookExtensions(): AnyExtension[] {
  return [...base(), TaskList, TaskItem.configure({ nested: true }), ResizableImage, OrnamentBlockWithView, OrnamentInlineWithView];
}
