// The characters view: the sorted list, and the active character's details, aliases, AI findings,
// duplicate suggestions and renaming throughout the manuscript.
import { Loader2, Plus, Sparkles, X } from "lucide-react";
import { useEffect, useState } from "react";
import { ANALYZE_ALL_RUNNING_TOOLTIP, NO_AI_ACCESS_TOOLTIP, hasAIAccess, useAIStore, useAnalyzeAllRunning } from "../../stores/aiStore";
import { type CharacterRecord, useCharacterStore } from "../../stores/characterStore";
import { deleteCharacterFile } from "../../stores/projectHooks/registerStoryBible";
import { useToastStore } from "../../stores/toastStore";
import { friendlyError } from "../../services/analysis/friendlyError";
import { byName } from "../../services/storyBible/characters";
import { NEW_CHARACTER_NAME } from "../../services/storyBible/records";
import { Button } from "../ui/Button";
import { Input, Textarea } from "../ui/Input";
import { ConfirmDialog } from "../ui/Modal";
import { type PendingRename, RecordList, SplitPanes, useRenameCheck } from "../storyBible/panes";
import { mergeDuplicate, promoteAlias, promotionMergeTarget } from "./characterActions";
import { ObservationsPanel } from "./ObservationsPanel";

const when = (iso: string | null | undefined) => (iso ? new Date(iso).toLocaleString() : "—");

function AnalyzeAllCharactersButton() {
  const batch = useAIStore((s) => s.characterBatchRunning);
  const analysis = useAnalyzeAllRunning();
  const access = hasAIAccess();
  const title = !access ? NO_AI_ACCESS_TOOLTIP : analysis && !batch ? ANALYZE_ALL_RUNNING_TOOLTIP : batch ? "Analyzing…" : "Analyze all characters with AI";
  return (
    <Button
      variant="icon"
      size="xs"
      title={title}
      aria-label="Analyze all characters with AI"
      disabled={!access || analysis}
      onClick={() => {
        const ai = useAIStore.getState();
        if (ai.characterBatchRunning || ai.batchRunning || ai.chapterBatchRunning) return;
        if (ai.anyCharactersNeedWork()) ai.requestCostConfirm(() => ai.analyzeAllCharacters());
        else void ai.analyzeAllCharacters();
      }}
    >
      {batch ? <Loader2 size={14} className="spin" /> : <Sparkles size={14} />}
    </Button>
  );
}

function CharacterList() {
  const characters = useCharacterStore((s) => s.characters);
  const activeId = useCharacterStore((s) => s.activeCharacterId);
  const [deleting, setDeleting] = useState<CharacterRecord | null>(null);
  return (
    <>
      <RecordList
        noun="Character"
        items={[...characters].sort(byName).map((c) => ({ id: c.id, label: c.name }))}
        activeId={activeId}
        onSelect={(id) => useCharacterStore.getState().setActiveCharacter(id)}
        onAdd={() => useCharacterStore.getState().addCharacter()}
        onDelete={(id) => setDeleting(characters.find((c) => c.id === id) ?? null)}
        headerExtra={characters.length > 0 ? <AnalyzeAllCharactersButton /> : null}
      />
      <ConfirmDialog
        isOpen={deleting !== null}
        title="Delete Character"
        message={`Are you sure you want to delete "${deleting?.name ?? ""}"? This cannot be undone.`}
        confirmLabel="Delete"
        onConfirm={() => {
          if (deleting) void deleteCharacterFile(deleting.id);
          setDeleting(null);
        }}
        onCancel={() => setDeleting(null)}
      />
    </>
  );
}

function Duplicates({ character }: { character: CharacterRecord }) {
  const suggestions = useCharacterStore((s) => s.duplicateSuggestions);
  const byId = useCharacterStore((s) => s.getCharacterById);
  const mine = suggestions.filter((d) => d.primaryId === character.id || d.duplicateId === character.id);
  return (
    <>
      {mine.map((d) => {
        const primary = byId(d.primaryId);
        const duplicate = byId(d.duplicateId);
        if (!primary || !duplicate) return null;
        return (
          <div key={`${d.primaryId}-${d.duplicateId}`} className="sb-duplicate">
            <span>
              {duplicate.name} appears to be the same character as {primary.name} — {d.reason}
            </span>
            <Button variant="secondary" size="xs" onClick={() => void mergeDuplicate(d.primaryId, d.duplicateId)}>
              Merge
            </Button>
            <Button variant="icon" size="xs" title="Dismiss" aria-label="Dismiss" onClick={() => useCharacterStore.getState().dismissDuplicateSuggestion(d.primaryId, d.duplicateId)}>
              <X size={12} />
            </Button>
          </div>
        );
      })}
    </>
  );
}

function Aliases({ character, onRename }: { character: CharacterRecord; onRename: (r: PendingRename) => void }) {
  const [input, setInput] = useState("");
  const [editing, setEditing] = useState<{ alias: string; value: string } | null>(null);
  useEffect(() => {
    setInput("");
    setEditing(null);
  }, [character.id]);
  const update = (aliases: string[]) => useCharacterStore.getState().updateCharacter(character.id, { aliases });
  const commitEdit = () => {
    if (!editing) return;
    const value = editing.value.trim();
    setEditing(null);
    if (value === "" || value === editing.alias) return;
    update(character.aliases.map((a) => (a === editing.alias ? value : a)));
    onRename({ from: editing.alias, to: value });
  };
  return (
    <div className="sb-field">
      <span className="sb-field-label">Aliases</span>
      <div className="sb-chips">
        {character.aliases.map((alias, i) =>
          editing?.alias === alias ? (
            <Input
              key={`${alias}-${i}`}
              autoFocus
              value={editing.value}
              onChange={(e) => setEditing({ alias, value: e.target.value })}
              onBlur={commitEdit}
              onKeyDown={(e) => {
                if (e.key === "Enter") commitEdit();
                if (e.key === "Escape") setEditing(null);
              }}
            />
          ) : (
            <span key={`${alias}-${i}`} className="sb-chip">
              <button type="button" className="sb-chip-text" title="Click to rename" onClick={() => setEditing({ alias, value: alias })}>
                {alias}
              </button>
              <Button variant="icon" size="xs" aria-label={`Remove ${alias}`} onClick={() => update(character.aliases.filter((a) => a !== alias))}>
                <X size={10} />
              </Button>
            </span>
          ),
        )}
        <Input
          placeholder="Add alias..."
          value={input}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") setInput("");
            if (e.key !== "Enter" && e.key !== "Tab") return;
            const alias = input.trim();
            if (alias === "") return;
            e.preventDefault();
            if (!character.aliases.includes(alias)) update([...character.aliases, alias]);
            setInput("");
          }}
        />
      </div>
    </div>
  );
}

function AIFindings({ character }: { character: CharacterRecord }) {
  if (!character.lastAnalyzedAt) return null;
  // An alias that names another character merges that character in, at once.
  const promote = (alias: string) => void promoteAlias(character.id, alias, promotionMergeTarget(character.id, alias)?.id ?? null);
  return (
    <>
      <div className="sb-field">
        <span className="sb-field-label">AI-Detected Aliases</span>
        {character.aiAliases.length === 0 ? (
          <p className="sb-muted">No additional aliases detected in manuscript text.</p>
        ) : (
          <div className="sb-chips">
            {character.aiAliases.map((alias) => (
              <span key={alias} className="sb-chip">
                {alias}
                <Button variant="icon" size="xs" title="Add to aliases" aria-label={`Add ${alias} to aliases`} onClick={() => promote(alias)}>
                  <Plus size={10} />
                </Button>
              </span>
            ))}
          </div>
        )}
      </div>
      <div className="sb-field">
        <span className="sb-field-label">AI-Inferred Summary</span>
        <p>{character.aiSummary || "No summary available. This character may not appear in enough analyzed scenes."}</p>
      </div>
      <div className="sb-field">
        <span className="sb-field-label">AI-Inferred Observations</span>
        <ObservationsPanel observations={character.aiObservations} />
      </div>
    </>
  );
}

function ReanalyzeButton({ character }: { character: CharacterRecord }) {
  const [running, setRunning] = useState(false);
  const access = hasAIAccess();
  const run = async () => {
    setRunning(true);
    try {
      const result = await useAIStore.getState().analyzeCharacter(character.id, { force: true });
      if (!result.ok) useToastStore.getState().addToast(friendlyError({ code: result.code, message: result.error }, "character_analysis"), "error");
    } catch (error) {
      useToastStore.getState().addToast(friendlyError(error, "character_analysis"), "error");
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className="sb-reanalyze">
      <Button
        variant="secondary"
        size="sm"
        disabled={!access || running}
        title={!access ? NO_AI_ACCESS_TOOLTIP : running ? "Analyzing…" : "Reanalyze this character with AI"}
        onClick={() => useAIStore.getState().requestCostConfirm(run, "Character Analysis")}
      >
        {running ? (
          <>
            <Loader2 size={14} className="spin" /> Analyzing…
          </>
        ) : (
          "Reanalyze Character"
        )}
      </Button>
      {character.lastAnalyzedAt ? <span className="sb-muted"> Last analyzed: {when(character.lastAnalyzedAt)}</span> : null}
    </div>
  );
}

function CharacterDetail({ character }: { character: CharacterRecord }) {
  const rename = useRenameCheck(character.id, character.name, NEW_CHARACTER_NAME);
  const update = (fields: Partial<CharacterRecord>) => useCharacterStore.getState().updateCharacter(character.id, fields);
  return (
    <>
      <Duplicates character={character} />
      <label>
        Name
        <Input
          value={character.name}
          placeholder="Character name"
          onChange={(e) => update({ name: e.target.value })}
          onBlur={rename.onBlur}
        />
      </label>
      <Aliases character={character} onRename={rename.ask} />
      <label>
        Description
        <Textarea
          rows={4}
          placeholder="Who is this character? What's their role in the story?"
          value={character.profile.description}
          onChange={(e) => update({ profile: { ...character.profile, description: e.target.value } })}
        />
      </label>
      <label>
        Notes
        <Textarea
          rows={3}
          placeholder="Additional notes, backstory details, reminders..."
          value={character.profile.notes}
          onChange={(e) => update({ profile: { ...character.profile, notes: e.target.value } })}
        />
      </label>
      <AIFindings character={character} />
      <ReanalyzeButton character={character} />
      <footer className="sb-footer">
        <span>Created: {when(character.createdAt)}</span>
        <span>Modified: {when(character.modifiedAt)}</span>
      </footer>
      {rename.dialog}
    </>
  );
}

export function CharactersView() {
  const active = useCharacterStore((s) => s.characters.find((c) => c.id === s.activeCharacterId) ?? null);
  return (
    <div className="sb-view sb-view-panes" data-view="characters">
      <SplitPanes
        initial={306}
        list={<CharacterList />}
        detail={active ? <CharacterDetail character={active} /> : <p className="sb-detail-empty">Select a character or create a new one</p>}
      />
    </div>
  );
}
