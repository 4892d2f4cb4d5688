// The statistics dashboard: the manuscript's own figures, charted beside the genre's ranges.
import { useMemo } from "react";
import { getBenchmarks } from "../../services/insights/genreBenchmarks";
import { formatNumber } from "../../services/insights/chartGeometry";
import {
  computeChapterBalance,
  computeDialogueNarrationRatio,
  computePovDistribution,
  computeReadingLevel,
  computeSceneLengthDistribution,
  computeSentenceLengthStats,
} from "../../services/insights/statistics";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { Button } from "../ui/Button";
import { ScrollFade } from "../ui/shared";
import { BarChart, type ChartItem, DonutChart, Histogram, StorylineStrip } from "./charts";
import { InsightsSummaryHeader } from "./frame";
import { openChapter } from "../../stores/navigationStore";

function Figure({ value, one, many }: { value: string | number; one: string; many?: string }) {
  const caption = many === undefined ? one : value === 1 ? one : many;
  return (
    <div className="insights-figure">
      <span className="insights-figure-value">{typeof value === "number" ? formatNumber(value) : value}</span>
      <span className="insights-figure-caption">{caption}</span>
    </div>
  );
}

function Card({ title, subtitle, description, genreLine, children }: { title: string; subtitle: string; description: string; genreLine?: string | null; children: React.ReactNode }) {
  return (
    <section className="insights-card" aria-label={title}>
      <h3>{title}</h3>
      <div className="insights-card-subtitle">{subtitle}</div>
      <p className="insights-card-description">{description}</p>
      {genreLine && <div className="insights-genre-line">● {genreLine}</div>}
      {children}
    </section>
  );
}

export function DashboardView() {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const genre = useEditorStore((s) => s.projectGenre);
  const characters = useCharacterStore((s) => s.characters);
  const stats = useMemo(() => {
    const ordered = [
      ...chapters.flatMap((c) => scenes.filter((s) => s.chapterId === c.id).sort((a, b) => a.order - b.order)),
      ...scenes.filter((s) => !s.chapterId),
    ];
    const ratios = computeDialogueNarrationRatio(scenes).scenes;
    const dialogue = chapters.map((c) => {
      const own = ratios.filter((r) => r.chapterId === c.id);
      const d = own.reduce((a, r) => a + r.dialogueWords, 0);
      const all = d + own.reduce((a, r) => a + r.narrationWords, 0);
      return { id: c.id, dialogue: all > 0 ? Math.round((100 * d) / all) : 0 };
    });
    return {
      lengths: computeSceneLengthDistribution(scenes),
      balance: computeChapterBalance(chapters, scenes).chapters,
      dialogue,
      pov: computePovDistribution(ordered, characters),
      sentences: computeSentenceLengthStats(chapters, scenes),
      reading: computeReadingLevel(chapters, scenes),
    };
  }, [chapters, scenes, characters]);

  if (scenes.length === 0) {
    return (
      <div className="insights-view insights-empty">
        <p>No manuscript data yet</p>
        <p className="insights-muted">Add chapters and scenes to see manuscript analytics.</p>
        <Button variant="primary" size="sm" onClick={() => useEditorStore.getState().navigateToView("write")}>
          Start Writing
        </Button>
      </div>
    );
  }

  const total = scenes.reduce((a, s) => a + (s.wordCount || 0), 0);
  const bench = getBenchmarks(genre);
  const openChartChapter = (item: ChartItem) => openChapter(item.id);
  const titleOf = (id: string) => stats.balance.find((b) => b.id === id)?.title ?? "Untitled";
  const { lengths } = stats;
  const names = new Map(stats.pov.povs.map((p) => [p.pov, p.name]));
  return (
    <div className="insights-view" data-view="dashboard">
      <InsightsSummaryHeader domain="dashboard" />
      <ScrollFade className="insights-scroll" scrollClassName="insights-scroll">
        <div className="insights-banner">
          <Figure value={total} one="Total words" />
          <Figure value={chapters.length} one="Chapter" many="Chapters" />
          <Figure value={scenes.length} one="Scene" many="Scenes" />
          <Figure value={characters.length} one="Character" many="Characters" />
          <Figure value={Math.round(total / scenes.length)} one="Avg scene length" />
          <Figure value={chapters.length > 0 ? formatNumber(Math.round(total / chapters.length)) : "—"} one="Avg chapter length" />
          <Figure value={stats.pov.povs.length} one="POV" many="POVs" />
        </div>
        <div className="insights-stack">
          <Card
            title="Scene Length Distribution"
            subtitle={`Mean: ${formatNumber(lengths.mean)} · Median: ${formatNumber(lengths.median)} · Range: ${formatNumber(lengths.min)}–${formatNumber(lengths.max)}`}
            description="Shows how your scene lengths are distributed. A wide spread suggests inconsistent pacing; a tight cluster around 1,000–2,500 words is typical for commercial fiction."
            genreLine={bench && `Genre typical: ${formatNumber(bench.sceneLength.typical)} words per scene`}
          >
            <Histogram distribution={lengths} />
          </Card>
          <Card
            title="Chapter Balance"
            subtitle="Word count per chapter"
            description="Compares chapter lengths across your manuscript. Large imbalances can affect reading rhythm — most genres target chapters within 20% of each other."
            genreLine={bench && `Genre typical: ${formatNumber(bench.chapterLength.typical)} words per chapter`}
          >
            <BarChart items={stats.balance.map((c) => ({ id: c.id, label: c.title, value: c.wordCount }))} onClick={openChartChapter} benchmark={bench?.chapterLength} />
          </Card>
          <Card
            title="Dialogue vs Narration"
            subtitle="Dialogue percentage per chapter"
            description="Your ratio of dialogue to narration. Commercial fiction typically runs 40–60% dialogue; literary fiction skews lower. Extreme ratios in either direction may signal pacing issues."
            genreLine={bench && `Genre typical: ${Math.round(bench.dialogueRatio.low * 100)}–${Math.round(bench.dialogueRatio.high * 100)}% dialogue`}
          >
            <BarChart
              items={stats.dialogue.map((c) => ({ id: c.id, label: titleOf(c.id), value: c.dialogue }))}
              color="#27ae60"
              onClick={openChartChapter}
              benchmark={bench && { low: Math.round(bench.dialogueRatio.low * 100), typical: Math.round(bench.dialogueRatio.typical * 100), high: Math.round(bench.dialogueRatio.high * 100) }}
            />
          </Card>
          <Card title="POV Distribution" subtitle="Scene count by point of view" description="Shows how narrative perspective is divided across your manuscript. Uneven distribution can leave readers disconnected from underused viewpoints.">
            <DonutChart items={stats.pov.povs.map((p) => ({ id: p.pov, label: p.name, value: p.sceneCount }))} />
            <div className="insights-card-subtitle">POV Sequence</div>
            <StorylineStrip
              sequence={stats.pov.sequence}
              names={names}
              onClick={(entry) => {
                const editor = useEditorStore.getState();
                if (entry.chapterId) editor.setActiveChapter(entry.chapterId);
                editor.setActiveScene(entry.sceneId);
                editor.navigateToView("write");
              }}
            />
          </Card>
          <Card
            title="Sentence Length"
            subtitle={`Manuscript mean: ${stats.sentences.mean} words per sentence`}
            description="Average sentence length per chapter. Commercial fiction typically averages 12–18 words per sentence. Very short sentences create staccato rhythm; very long sentences can obscure meaning and fatigue readers."
          >
            <BarChart items={stats.sentences.chapters.map((c) => ({ id: c.id, label: c.title, value: c.avgSentenceLength }))} color="#e67e22" onClick={openChartChapter} />
          </Card>
          <Card
            title="Reading Level"
            subtitle={`Manuscript mean: grade ${stats.reading.mean}`}
            description="Flesch-Kincaid grade level per chapter — the U.S. school grade at which the prose reads comfortably. Most commercial fiction targets grades 6–10. Grade 12+ indicates dense or literary writing."
          >
            <BarChart items={stats.reading.chapters.map((c) => ({ id: c.id, label: c.title, value: c.gradeLevel }))} color="#2980b9" onClick={openChartChapter} />
          </Card>
        </div>
      </ScrollFade>
    </div>
  );
}
