// The manuscript editor's extension set. The order decides which parse rule wins when two match.
import type { AnyExtension } from "@tiptap/core";
import TextAlign from "@tiptap/extension-text-align";
import { CharacterCount } from "@tiptap/extensions";
import StarterKit from "@tiptap/starter-kit";
import { EditorKeys } from "../../extensions/EditorKeys";
import { ManuscriptKeymap } from "../../extensions/ManuscriptKeymap";
import { CommentMark } from "../../extensions/CommentMark";
import { FocusHighlight } from "../../extensions/FocusHighlight";
import { FontFamilyMark } from "../../extensions/FontFamilyMark";
import { ManuscriptLink } from "../../extensions/ManuscriptLink";
import { Placeholder } from "../../extensions/placeholder";
import { PasteRulesByChange } from "../../extensions/PasteRulesByChange";
import { OrnamentBlockWithView, OrnamentInlineWithView } from "../../extensions/OrnamentNodeView";
import { OrnamentBlock, OrnamentInline } from "../../extensions/ornamentNode";
import { ProofreadHighlight } from "../../extensions/ProofreadHighlight";
import { ResizableImage } from "../../extensions/ResizableImage";
import { SearchHighlight } from "../../extensions/SearchHighlight";
import { SpellCheckHighlight } from "../../extensions/SpellCheckHighlight";
import { TypographyRules } from "../../extensions/typography";
import { countEditorWords } from "../../extensions/wordCount";
import { WindowedDocument } from "./windowedViews";

export const PLACEHOLDER_TEXT = "Begin writing...";

/**
 * tiptap's core extensions the editor goes without: nothing listens for deleted content (its
 * watcher applies every key's steps to a copy of the document once more), and the keymap is
 * `ManuscriptKeymap`, first of the set where the core one stood.
 */
export const EDITOR_CORE_EXTENSIONS = { delete: false, keymap: false } as const;

/**
 * The extensions in their fixed order. `withViews` false leaves out the ornaments' on-screen
 * views (for documents that are never shown).
 */
export function createEditorExtensions({ withViews = true }: { withViews?: boolean } = {}): AnyExtension[] {
  return [
    ManuscriptKeymap,
    StarterKit.configure({
      heading: { levels: [1, 2, 3] },
      horizontalRule: false,
      link: false,
    }),
    // Links open in the system browser (the editor's click handler), never inside the window.
    ManuscriptLink.configure({ linkOnPaste: true, openOnClick: false }),
    // Its plug-in runs just before the link's (its autolink), where the link's paste rule ran.
    PasteRulesByChange,
    Placeholder.configure({ placeholder: PLACEHOLDER_TEXT }),
    TypographyRules,
    // No alignment keys: their Mod+Shift letters are the window's (Export, Rewrite, Line Edit).
    TextAlign.extend({ addKeyboardShortcuts: () => ({}) }).configure({ types: ["heading", "paragraph"], alignments: ["left", "center", "right"], defaultAlignment: "left" }),
    CharacterCount.configure({ wordCounter: countEditorWords }),
    ResizableImage,
    withViews ? OrnamentBlockWithView : OrnamentBlock,
    withViews ? OrnamentInlineWithView : OrnamentInline,
    FontFamilyMark,
    CommentMark,
    SearchHighlight,
    // After the find highlight: the block of the current match is shown.
    ...(withViews ? [WindowedDocument] : []),
    ProofreadHighlight,
    SpellCheckHighlight,
    FocusHighlight,
    EditorKeys,
  ];
}
