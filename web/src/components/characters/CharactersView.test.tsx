import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { getAIProvider, saveAIApiKeyForProvider, saveBillingMode } from "../../services/aiSettings";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useToastStore } from "../../stores/toastStore";
import { CharactersView } from "./CharactersView";

afterEach(cleanup);
beforeEach(() => {
  useEditorStore.getState().reset();
  useToastStore.setState({ toasts: [] } as never);
  useCharacterStore.getState().clearCharacters();
});

const toasts = () => useToastStore.getState().toasts.map((t) => t.message);
const scene = (id: string, content: string, extra: Record<string, unknown> = {}) =>
  ({ id, chapterId: "c1", order: 0, content, wordCount: 3, pov: null, characters: [], locationId: null, modifiedAt: "2026-01-01T00:00:00.000Z", ...extra }) as never;

describe("duplicates and merging", () => {
  it("suggests Liz as the primary of Elizabeth (alias Liz) and merges from the detail pane", async () => {
    useEditorStore.setState({ chapters: [{ id: "c1", title: "", chapterType: "chapter", partId: null }] as never, scenes: [scene("s1", "<p>x</p>", { pov: "eliz", characters: ["eliz", "liz"] })] });
    useCharacterStore.getState().loadCharacters([
      { id: "eliz", name: "Elizabeth", aliases: ["Liz"], profile: { description: "Tall.", notes: "Hates rain." } },
      { id: "liz", name: "Liz" },
    ]);
    expect(useCharacterStore.getState().duplicateSuggestions).toEqual([{ primaryId: "liz", duplicateId: "eliz", reason: '"Elizabeth" has alias "Liz"' }]);
    render(<CharactersView />);
    expect(screen.getByText('Elizabeth appears to be the same character as Liz — "Elizabeth" has alias "Liz"')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Merge" })));
    const [liz] = useCharacterStore.getState().characters;
    expect(useCharacterStore.getState().characters).toHaveLength(1);
    expect([liz!.name, liz!.aliases]).toEqual(["Liz", ["Elizabeth"]]);
    // The duplicate's description and notes are kept in the primary's notes.
    expect(liz!.profile.notes).toBe('From "Elizabeth": Tall.\n\nHates rain.');
    expect(useEditorStore.getState().scenes[0]).toMatchObject({ pov: "liz", characters: ["liz"] });
    expect(toasts()).toContain('Merged "Elizabeth" into "Liz"');
    expect(useCharacterStore.getState().activeCharacterId).toBe("liz");
  });

  it("promotes an AI alias that names another character at once, merging that character without a question", async () => {
    useCharacterStore.getState().loadCharacters([
      { id: "a", name: "Anna", aiAliases: ["Annie"], lastAnalyzedAt: "2026-01-01T00:00:00.000Z" },
      { id: "b", name: "Annie" },
    ]);
    useCharacterStore.getState().setActiveCharacter("a");
    render(<CharactersView />);
    await act(async () => fireEvent.click(screen.getByTitle("Add to aliases")));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await waitFor(() => expect(useCharacterStore.getState().characters.map((c) => [c.name, c.aliases, c.aiAliases])).toEqual([["Anna", ["Annie"], []]]));
    expect(toasts()).toEqual([]);
  });
});

describe("renaming throughout the manuscript", () => {
  it("Ann → Anne with Replace All replaces the whole word and leaves Anna", () => {
    useEditorStore.setState({ scenes: [scene("s1", "<p>Ann met Anna.</p>"), scene("s2", "<p>No one.</p>")] });
    useCharacterStore.getState().loadCharacters([{ id: "ann", name: "Ann" }]);
    render(<CharactersView />);
    const name = screen.getByPlaceholderText("Character name");
    fireEvent.change(name, { target: { value: "Anne" } });
    fireEvent.blur(name);
    expect(screen.getByText('Replace all occurrences of "Ann" with "Anne" throughout the manuscript?')).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Replace All" }));
    expect(useEditorStore.getState().scenes[0]!.content).toBe("<p>Anne met Anna.</p>");
    expect(toasts()).toContain("Replaced 1 occurrence across 1 scene");
    // The new name is the committed one: leaving the field again asks nothing.
    fireEvent.blur(name);
    expect(screen.queryByText(/Replace all occurrences/)).toBeNull();
  });
});

describe("naming a new record", () => {
  it("a character just created takes its first name without the rename question; a later rename asks", () => {
    useEditorStore.setState({ scenes: [scene("s1", "<p>Jonah waited.</p>")] });
    useCharacterStore.getState().addCharacter();
    render(<CharactersView />);
    const name = screen.getByPlaceholderText("Character name");
    fireEvent.change(name, { target: { value: "Jonah" } });
    fireEvent.blur(name);
    expect(screen.queryByText(/Replace all occurrences/)).toBeNull();
    expect(toasts()).toEqual([]);
    fireEvent.change(name, { target: { value: "Jonas" } });
    fireEvent.blur(name);
    expect(screen.getByText('Replace all occurrences of "Jonah" with "Jonas" throughout the manuscript?')).toBeTruthy();
  });
});

describe("the character store", () => {
  it("keeps a given modifiedAt, learns aliases once, and clears the analysis cache", () => {
    const s = useCharacterStore.getState();
    s.loadCharacters([{ id: "a", name: "Anna", aliases: ["Annie"], lastAnalyzedAt: "2026-01-01T00:00:00.000Z" }, { id: "b", name: "Ben" }]);
    s.updateCharacter("a", { aiSummary: "Brave.", modifiedAt: "2026-03-03T03:03:03.000Z" });
    expect(useCharacterStore.getState().getCharacterById("a")!.modifiedAt).toBe("2026-03-03T03:03:03.000Z");
    expect([s.learnAliasForCharacter("anna", " Nan "), s.learnAliasForCharacter("ANNA", "annie"), s.learnAliasForCharacter("Zed", "Z")]).toEqual([true, false, false]);
    expect(useCharacterStore.getState().getCharacterById("a")!.aiAliases).toEqual(["Nan"]);
    useCharacterStore.getState().markAllCharactersClean();
    useCharacterStore.getState().clearAnalysisCache();
    expect(useCharacterStore.getState().characters.map((c) => c.lastAnalyzedAt)).toEqual([null, null]);
    expect([...useCharacterStore.getState().dirtyCharacterIds]).toEqual(["a", "b"]);
  });

  it.each([
    ["the last, active", "c", "b"],
    ["a middle, active", "b", "c"],
  ])("deleting %s character makes the neighbour in list order active", (_, id, next) => {
    useCharacterStore.getState().loadCharacters([{ id: "a", name: "Zed" }, { id: "b", name: "Amy" }, { id: "c", name: "Bo" }]);
    useCharacterStore.getState().setActiveCharacter(id);
    useCharacterStore.getState().deleteCharacter(id);
    expect(useCharacterStore.getState().activeCharacterId).toBe(next);
  });
});

describe("reanalysing a character from its page", () => {
  it.each([
    ["no scene lists it", [scene("s1", "<p>Mara waits.</p>")], "This character was not found in any analyzed scenes. Run scene analysis first, then try again."],
    ["its scenes hold no text", [scene("s1", "<p> </p>", { characters: ["jon"] })], "Not enough scene content available to analyze this character. Run scene analysis first."],
  ])("when %s, the toast says what to do first", async (_, scenes, message) => {
    saveBillingMode("byok");
    saveAIApiKeyForProvider(getAIProvider(), "sk-test");
    useEditorStore.setState({ scenes, skipAnalysisCostConfirm: true });
    useCharacterStore.getState().loadCharacters([{ id: "jon", name: "Jon" }]);
    useCharacterStore.getState().setActiveCharacter("jon");
    render(<CharactersView />);
    fireEvent.click(screen.getByTitle("Reanalyze this character with AI"));
    await waitFor(() => expect(toasts()).toEqual([message]));
  });
});
