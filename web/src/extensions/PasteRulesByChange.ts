// The extensions' paste rules, run over the range a paste's steps inserted.
import {
  type AnyConfig,
  CommandManager,
  createChainableState,
  type Editor,
  type EnableRules,
  type ExtendedRegExpMatchArray,
  Extension,
  getExtensionField,
  getHTMLFromFragment,
  getSchemaTypeByName,
  isExtensionRulesEnabled,
  isRegExp,
  type PasteRule,
  type PasteRuleFinder,
  type Range,
  sortExtensions,
} from "@tiptap/core";
import { Fragment, type Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, type NodeSelection, Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { BlockStretch, type BlockCursor, selectionBlock } from "./blockStretch";

/** The rules' matches in `text`, as the editor's own paste rules make them. */
function matchesOf(text: string, find: PasteRuleFinder, event: ClipboardEvent | null): ExtendedRegExpMatchArray[] {
  if (isRegExp(find)) return [...text.matchAll(find)];
  return (find(text, event) ?? []).map((found) => {
    const match = [found.text] as unknown as ExtendedRegExpMatchArray;
    match.index = found.index;
    match.input = text;
    match.data = found.data;
    if (found.replaceWith) match.push(found.replaceWith);
    return match;
  });
}

/** The range the steps of `transactions` changed, in the last one's document. */
function changedRange(transactions: readonly Transaction[]): Range | null {
  let range: Range | null = null;
  for (const tr of transactions) {
    for (const map of tr.mapping.maps) {
      if (range) range = { from: map.map(range.from, -1), to: map.map(range.to, 1) };
      map.forEach((_oldFrom, _oldTo, from, to) => {
        range = range ? { from: Math.min(range.from, from), to: Math.max(range.to, to) } : { from, to };
      });
    }
  }
  return range;
}

interface RuleRun {
  editor: Editor;
  state: EditorState;
  rule: PasteRule;
  range: Range;
  cursor: BlockCursor;
  pasteEvent: ClipboardEvent | null;
  dropEvent: DragEvent | null;
}

/**
 * One rule over the text of the textblocks in `range` of `state`'s document (code left out), read
 * in the blocks around it: its transaction, or null when it changed nothing or a handler refused.
 */
function runRule({ editor, state, rule, range: asked, cursor, pasteEvent, dropEvent }: RuleRun): Transaction | null {
  // An insertion's range is told by its text's length, which may run past the document's end.
  const range = { from: Math.max(0, asked.from), to: Math.min(asked.to, state.doc.content.size) };
  const tr = state.tr;
  const chainable = createChainableState({ state, transaction: tr });
  // The handlers' commands, made only when one asks (they are every extension's, made afresh).
  let manager: CommandManager | undefined;
  const commandsOf = () => (manager ??= new CommandManager({ editor, state: chainable }));
  let refused = false;
  const stretch = BlockStretch.of(state.doc, cursor, range.from, range.to);
  stretch.nodesBetween(range.from, range.to, (node: PMNode, pos: number) => {
    if (node.type.spec.code) return false;
    // Text and inline nodes, which the editor's own rules visit too, hold no range of their own.
    if (!node.isTextblock) return;
    const from = Math.max(range.from, pos + 1);
    const to = Math.min(range.to, pos + 1 + node.content.size);
    if (from >= to) return false;
    const text = node.textBetween(from - pos - 1, to - pos - 1, undefined, "\ufffc");
    for (const match of matchesOf(text, rule.find, pasteEvent)) {
      if (match.index === undefined) continue;
      const start = from + match.index;
      const { mapping } = chainable.tr;
      const matched = { from: mapping.map(start), to: mapping.map(start + match[0].length) };
      const props = {
        state: chainable,
        range: matched,
        match,
        get commands() {
          return commandsOf().commands;
        },
        chain: () => commandsOf().chain(),
        can: () => commandsOf().can(),
        pasteEvent,
        dropEvent,
      };
      if (rule.handler(props) === null) refused = true;
    }
    return false;
  });
  return refused || !tr.steps.length ? null : tr;
}

/** The paste rules of the editor's extensions, in the order the editor would run them. */
function pasteRulesOf(editor: Editor, enabled: EnableRules): PasteRule[] {
  const { schema } = editor;
  return sortExtensions([...editor.extensionManager.extensions].reverse()).flatMap((extension) => {
    if (!isExtensionRulesEnabled(extension, enabled)) return [];
    const context = {
      name: extension.name,
      options: extension.options,
      storage: (editor.extensionStorage as unknown as Record<string, unknown>)[extension.name],
      editor,
      type: getSchemaTypeByName(extension.name, schema),
    };
    return getExtensionField<AnyConfig["addPasteRules"]>(extension, "addPasteRules", context)?.() ?? [];
  });
}

// Set while text dragged from one editor is dropped in another, which then deletes it.
let dragFromOtherEditor: Editor | null = null;

/** What a view drags (the view's own record, which it keeps until a while after the drag). */
const draggingOf = (editor: Editor) => (editor.view as unknown as { dragging: { move: boolean; node?: NodeSelection } | null }).dragging;

const newPasteEvent = () => (typeof ClipboardEvent !== "undefined" ? new ClipboardEvent("paste") : null);
function newDropEvent(): DragEvent | null {
  try {
    return typeof DragEvent !== "undefined" ? new DragEvent("drop") : null;
  } catch {
    return null;
  }
}

/**
 * The editor's paste rules (of every extension whose rules are enabled) run by one plug-in over the
 * range the paste inserted, found from its steps and read in the blocks around it, where the
 * editor's own plug-ins, one a rule, each compare the whole documents before and after (which also
 * misjudges the range when the pasted text ends as the text before it did, and cut a pasted URL's
 * last character off its link).
 */
export const PasteRulesByChange = Extension.create<unknown, { enabled: EnableRules }>({
  name: "pasteRulesByChange",

  addStorage() {
    return { enabled: true };
  },

  onBeforeCreate() {
    // The rules run here instead of in the editor's own plug-ins.
    this.storage.enabled = this.editor.options.enablePasteRules;
    this.editor.options.enablePasteRules = false;
  },

  addProseMirrorPlugins() {
    const { editor } = this;
    const rules = pasteRulesOf(editor, this.storage.enabled);
    if (!rules.length) return [];
    let dragSource: Element | null = null;
    let pastedFromEditor = false;
    let droppedFromEditor = false;
    // The range a drop from another editor moves, deleted there once the drop went in here.
    let moved: { source: Editor; from: number; to: number } | null = null;
    let dropTaken = false;
    let pasteEvent = newPasteEvent();
    let dropEvent = newDropEvent();
    editor.on("destroy", () => {
      if (dragFromOtherEditor === editor) dragFromOtherEditor = null;
    });

    return [
      new Plugin({
        key: new PluginKey("pasteRulesByChange"),
        view(view) {
          const dragstart = (event: DragEvent) => {
            dragSource = view.dom.parentElement?.contains(event.target as Element) ? view.dom.parentElement : null;
            if (dragSource) dragFromOtherEditor = editor;
          };
          const dragend = () => {
            dragFromOtherEditor = null;
            dragSource = null;
          };
          window.addEventListener("dragstart", dragstart);
          window.addEventListener("dragend", dragend);
          return {
            destroy() {
              window.removeEventListener("dragstart", dragstart);
              window.removeEventListener("dragend", dragend);
            },
          };
        },
        props: {
          handleDOMEvents: {
            drop: (view, event) => {
              droppedFromEditor = dragSource === view.dom.parentElement;
              dropEvent = event;
              const source = dragFromOtherEditor;
              const dragging = source && draggingOf(source);
              // A copy (the drag's modifier held) leaves the text where it was.
              if (droppedFromEditor || !source?.isEditable || dragging?.move === false) return false;
              const { from, to } = dragging?.node ?? source.state.selection;
              moved = { source, from, to };
              dropTaken = false;
              // After the drop's own transaction, and only when it put the text here (not in an
              // editor that cannot be edited, nor when the drop was refused).
              setTimeout(() => {
                const move = moved;
                moved = null;
                if (!move || !dropTaken || move.source.isDestroyed) return;
                move.source.commands.deleteRange({ from: move.from, to: Math.min(move.to, move.source.state.doc.content.size) });
              }, 10);
              return false;
            },
            paste: (_view, event) => {
              pasteEvent = event;
              pastedFromEditor = !!event.clipboardData?.getData("text/html")?.includes("data-pm-slice");
              return false;
            },
          },
        },
        appendTransaction: (transactions, _oldState, state) => {
          const first = transactions[0]!;
          const simulated = first.getMeta("applyPasteRules") as { from: number; text: string | PMNode | Fragment } | undefined;
          const pasted = first.getMeta("uiEvent") === "paste" && !pastedFromEditor;
          const dropped = first.getMeta("uiEvent") === "drop" && !droppedFromEditor;
          if (dropped) dropTaken = true;
          if (!pasted && !dropped && !simulated) return;

          let range: Range | null;
          let event = pasteEvent;
          if (simulated) {
            // The range and clipboard an insertion that asks for the rules names, the range no longer
            // than what its steps inserted (its markup's length is more than its text's).
            const text = typeof simulated.text === "string" ? simulated.text : getHTMLFromFragment(Fragment.from(simulated.text), state.schema);
            const inserted = changedRange(transactions);
            range = { from: simulated.from, to: Math.min(simulated.from + text.length, inserted?.to ?? Infinity) };
            event = new ClipboardEvent("paste", { clipboardData: new DataTransfer() });
            event.clipboardData?.setData("text/html", text);
          } else {
            range = changedRange(transactions);
          }
          if (!range || range.from === range.to) return;

          const out = state.tr;
          const cursor = selectionBlock(state);
          let current = state;
          for (const rule of rules) {
            const ruleTr = runRule({ editor, state: current, rule, range, cursor, pasteEvent: event, dropEvent });
            if (!ruleTr) continue;
            for (const step of ruleTr.steps) out.step(step);
            if (ruleTr.storedMarksSet) out.setStoredMarks(ruleTr.storedMarks);
            if (!simulated) range = { from: ruleTr.mapping.map(range.from, -1), to: ruleTr.mapping.map(range.to, 1) };
            current = stateOf(current, ruleTr);
          }
          pasteEvent = newPasteEvent();
          dropEvent = newDropEvent();
          return out.steps.length ? out : undefined;
        },
      }),
    ];
  },
});

/** `state` with the document, selection and stored marks `tr` left (its plug-ins' states not run). */
function stateOf(state: EditorState, tr: Transaction): EditorState {
  const { doc, selection, storedMarks } = tr;
  return Object.assign(Object.create(Object.getPrototypeOf(state) as object) as EditorState, state, { doc, selection, storedMarks });
}
