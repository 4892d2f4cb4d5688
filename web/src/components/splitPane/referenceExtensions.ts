// The reduced extension sets of the reference pane's editors: no spell check, comment popover,
// search highlight or analysis marks. They still read every mark the content may hold (comment
// anchors, fonts, font sizes), since an edit in the pane writes the whole content back.
import type { AnyExtension } from "@tiptap/core";
import TextAlign from "@tiptap/extension-text-align";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { CharacterCount } from "@tiptap/extensions";
import StarterKit from "@tiptap/starter-kit";
import { CommentMark } from "../../extensions/CommentMark";
import { FontFamilyMark } from "../../extensions/FontFamilyMark";
import { OrnamentBlockWithView, OrnamentInlineWithView } from "../../extensions/OrnamentNodeView";
import { PasteRulesByChange } from "../../extensions/PasteRulesByChange";
import { ResizableImage } from "../../extensions/ResizableImage";
import { TypographyRules } from "../../extensions/typography";
import { countEditorWords } from "../../extensions/wordCount";
import { FontSizeMark } from "../notebook/fontSizeMark";

const base = (): AnyExtension[] => [
  StarterKit.configure({ heading: { levels: [1, 2, 3] }, horizontalRule: false }),
  // The marks' and the link's paste rules, run over the pasted range as in the manuscript.
  PasteRulesByChange,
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
    CommentMark,
  ];
}

/** A notebook item shown beside the main editor. */
export function createReferenceNotebookExtensions(): AnyExtension[] {
  return [...base(), TaskList, TaskItem.configure({ nested: true }), ResizableImage, OrnamentBlockWithView, OrnamentInlineWithView, FontSizeMark];
}
