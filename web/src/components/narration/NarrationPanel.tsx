// Reads the active scene, or the passage selected in it, aloud in a small player.
import { formatCount } from "../../utils/wordCount";
import { Headphones, Loader2, Pause, Play, RefreshCw, Settings, Square } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useEditorContext } from "../../contexts/EditorContext";
import { getNarrationSpeed, NARRATION_SPEEDS, resolveNarrationRoute, saveNarrationSpeed, voiceForRoute, type NarrationRoute } from "../../services/narrationSettings";
import { useEditorStore } from "../../stores/editorStore";
import { ANALYZE_ALL_RUNNING_TOOLTIP, useCostConfirmStore } from "../../stores/costConfirmStore";
import { useAnalyzeAllRunning } from "../../stores/aiStore";
import { useNarrationStore } from "../../stores/narrationStore";
import { flushPendingEdits } from "../../stores/unsavedWork";
import { Button } from "../ui/Button";
import "./NarrationPanel.css";

const ROUTE_LABELS: Record<NarrationRoute, string> = { elevenlabs: "ElevenLabs", openai: "OpenAI", platform: "Platform" };

/** Minutes and two-digit seconds; "0:00" for unknown or negative times. */
export function formatTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "0:00";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** The speed after `speed`; after the last, or for one not in the list, the first. */
export function nextSpeed(speed: number): number {
  const i = NARRATION_SPEEDS.findIndex((s) => s === speed);
  return i === -1 || i === NARRATION_SPEEDS.length - 1 ? NARRATION_SPEEDS[0] : (NARRATION_SPEEDS[i + 1] as number);
}

export function NarrationPanel({ onOpenNarrationSettings }: { onOpenNarrationSettings?: () => void }) {
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const scene = useEditorStore((s) => s.scenes.find((x) => x.id === s.activeSceneId) ?? null);
  const analysing = useAnalyzeAllRunning();
  const { activeSelection } = useEditorContext();
  const narration = useNarrationStore();
  const [speed, setSpeed] = useState(() => getNarrationSpeed());
  const [playing, setPlaying] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const [duration, setDuration] = useState(0);
  const audio = useRef<HTMLAudioElement>(null);

  const selection = activeSelection.selectionText && activeSelection.sceneId === activeSceneId ? activeSelection : null;
  const narrated = selection?.selectionText ?? scene?.content ?? "";
  const route = resolveNarrationRoute();
  const voice = voiceForRoute(route);
  const hasAudio = !!narration.audioUrl && !!activeSceneId && narration.sceneId === activeSceneId;
  const stale = hasAudio && activeSceneId ? narration.isStaleFor(activeSceneId, narrated, { voiceId: voice.id, provider: route }) : null;
  const generating = narration.isGenerating;

  useEffect(() => {
    const el = audio.current;
    if (!el) return;
    el.pause();
    if (narration.audioUrl) el.src = narration.audioUrl;
    else el.removeAttribute("src");
    el.load?.();
    el.currentTime = 0;
    setElapsed(0);
    setDuration(0);
    setPlaying(false);
  }, [narration.audioUrl]);

  useEffect(() => {
    if (audio.current) audio.current.playbackRate = speed;
  }, [speed, narration.audioUrl]);

  const stop = () => {
    const el = audio.current;
    if (!el) return;
    el.pause();
    el.currentTime = 0;
    setElapsed(0);
    setPlaying(false);
  };
  const togglePlay = () => {
    const el = audio.current;
    if (!el) return;
    if (playing) {
      el.pause();
      setPlaying(false);
      return;
    }
    el.playbackRate = speed;
    Promise.resolve(el.play()).then(
      () => setPlaying(true),
      () => {},
    );
  };
  const cycleSpeed = () => {
    const next = nextSpeed(speed);
    setSpeed(next);
    saveNarrationSpeed(next);
    if (audio.current) audio.current.playbackRate = next;
  };
  const label = selection ? "Narrate Selection" : hasAudio ? "Regenerate" : "Generate Narration";
  const generate = () => {
    if (!activeSceneId) return;
    const sceneId = activeSceneId;
    const passage = selection?.selectionText ?? null;
    const made = { voiceId: voice.id, provider: route };
    const run = async () => {
      // Typing the editor still holds goes into the scene first, so its last words are read too.
      await flushPendingEdits();
      const content = passage ?? useEditorStore.getState().scenes.find((s) => s.id === sceneId)?.content ?? "";
      await useNarrationStore.getState().generate(sceneId, content, made);
    };
    // A speech service bills the audio: the author confirms first, as for every AI action. The
    // hosted route without an account says so in the panel, with the narration's own wording.
    useCostConfirmStore.getState().requestCostConfirm(run, label, { needsAccount: false });
  };

  const disabledTitle = analysing ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined;

  return (
    <div className="narration-panel">
      <div className="narration-head">
        <Headphones size={16} />
        <span className="narration-title">Narration</span>
        <span className="grow" />
        {onOpenNarrationSettings && (
          <Button variant="icon" size="sm" title="Narration settings" aria-label="Narration settings" onClick={onOpenNarrationSettings}>
            <Settings size={14} />
          </Button>
        )}
      </div>
      <div className="narration-voice">
        <div className="narration-voice-name">
          {voice.label} · {ROUTE_LABELS[route]}
        </div>
        <div className="muted">{voice.description}</div>
        <div className="muted narration-hint">
          {selection
            ? `${formatCount(selection.wordCount)} ${selection.wordCount === 1 ? "word" : "words"} selected — will narrate selection only.`
            : "Select text in the editor to narrate a passage instead of the full scene."}
        </div>
      </div>
      {narration.error && !generating && <div className="narration-error">{narration.error}</div>}
      <audio
        ref={audio}
        preload="metadata"
        onLoadedMetadata={(e) => setDuration(e.currentTarget.duration)}
        onTimeUpdate={(e) => setElapsed(e.currentTarget.currentTime)}
        onEnded={stop}
      />
      {hasAudio && !stale && !generating && (
        <div className="narration-player">
          <input
            type="range"
            min={0}
            max={Number.isFinite(duration) ? duration : 0}
            step={0.1}
            value={elapsed}
            aria-label="Seek"
            onChange={(e) => {
              const t = Number(e.target.value);
              if (audio.current) audio.current.currentTime = t;
              setElapsed(t);
            }}
          />
          <div className="narration-times">
            <span>{formatTime(elapsed)}</span>
            <span>{formatTime(duration)}</span>
          </div>
          <div className="narration-controls">
            <Button variant="icon" title="Stop" aria-label="Stop" onClick={stop}>
              <Square size={14} />
            </Button>
            <Button variant="primary" className="narration-play" title={playing ? "Pause" : "Play"} aria-label={playing ? "Pause" : "Play"} onClick={togglePlay}>
              {playing ? <Pause size={18} /> : <Play size={18} />}
            </Button>
            <Button variant="secondary" size="sm" title="Cycle playback speed" onClick={cycleSpeed}>
              {`${speed}×`}
            </Button>
          </div>
        </div>
      )}
      {stale && !generating && (
        <div className="narration-stale">
          {stale === "voice" ? "The voice has changed since this audio was generated." : "The scene has changed since this audio was generated."}
        </div>
      )}
      {generating ? (
        <div className="narration-generating" role="status">
          <Loader2 size={14} className="spin" />
          <span>Generating audio…</span>
          <Button variant="secondary" size="sm" onClick={() => narration.cancel()}>
            Cancel
          </Button>
        </div>
      ) : (
        <Button
          variant={hasAudio && !stale ? "secondary" : "primary"}
          disabled={!activeSceneId || analysing}
          title={disabledTitle}
          onClick={generate}
        >
          {hasAudio && <RefreshCw size={14} />} {label}
        </Button>
      )}
      <div className="muted narration-foot">Audio is generated on-demand and never stored on our servers.</div>
    </div>
  );
}
