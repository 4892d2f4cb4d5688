// The continuity dashboard: verified conflicts or the chapters' own continuity details by
// category and chapter, and the check of the chapters' timeline dates.
import { useEffect, useMemo, useRef, useState } from "react";
import { CONTINUITY_CATEGORIES, HEAT_COLOURS, type TimelineWarning, chapterContinuityTexts, computeTimelineWarnings, continuityOverview, heatLevel, missingDatesNote, trackedNameCount } from "../../services/insights/continuity";
import { percent, titleOf } from "../../services/insights/common";
import { useEditorStore } from "../../stores/editorStore";
import { GuideLink, TabGuidance } from "../guidance/GuidancePanel";
import { ChapterLink } from "../ui/shared";
import { DonutChart } from "./charts";
import { COMMON_EMPTY_MESSAGE, DashboardHeader, InsightsEmptyState, InsightsSummaryHeader, NoChapters, TabBar, activeTabOf, capitalise, plural } from "./frame";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";

type Chapters = ReturnType<typeof useEditorStore.getState>["chapters"];

function DateSequence({ warnings }: { warnings: readonly TimelineWarning[] }) {
  const shown = warnings.filter((w) => w.type !== "missing");
  if (shown.length === 0) return null;
  const titled = shown.some((w) => w.chapterTitle !== "Untitled");
  const groups = [...new Set(shown.map((w) => w.chapterIndex))];
  const note = missingDatesNote(warnings);
  return (
    <section className="date-sequence">
      <h3>Date sequence</h3>
      {groups.map((index) => {
        const own = shown.filter((w) => w.chapterIndex === index);
        const title = own[0]!.chapterTitle;
        return (
          <div key={index}>
            <ChapterLink chapterIndex={index}>Ch {index + 1}</ChapterLink>
            {titled && title !== "Untitled" && `: ${title}`}
            <ul>
              {own.map((w) => (
                <li key={w.message} className={w.type === "backward" ? "tone-warning" : undefined}>
                  {w.message}<AddToNotebookButton text={`Ch ${index + 1}: ${w.message}`} />
                </li>
              ))}
            </ul>
          </div>
        );
      })}
      {note && <p className="insights-muted">{note}</p>}
    </section>
  );
}

function HeatCell({ chapter, index, count }: { chapter: Chapters[number]; index: number; count: number }) {
  const [open, setOpen] = useState(false);
  const [above, setAbove] = useState(false);
  const cell = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!cell.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);
  const texts = chapterContinuityTexts(chapter);
  const level = heatLevel(count);
  const toggle = () => {
    const rect = cell.current?.getBoundingClientRect();
    setAbove(!!rect && window.innerHeight - rect.bottom < 200);
    setOpen(!open);
  };
  return (
    <div ref={cell} className="insights-square" data-chapter={index + 1} style={{ background: `color-mix(in srgb, ${HEAT_COLOURS[level]} 22%, transparent)` }}>
      <ChapterLink chapterIndex={index}>Ch {index + 1}</ChapterLink>
      {chapter.title && (
        <span className="insights-clamp2" title={chapter.title}>
          {chapter.title}
        </span>
      )}
      {count === 0 ? (
        <span>Clean</span>
      ) : (
        <button type="button" className="insights-chip" onClick={toggle}>
          {plural(count, "issue")} {open ? "▴" : "▾"}
        </button>
      )}
      {open && texts.length > 0 && (
        <ul className="insights-popover" style={above ? { bottom: "100%" } : { top: "100%" }}>
          {texts.map((t) => (
            <li key={t}>{t}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ContinuityDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const verification = useEditorStore((s) => s.projectContinuityVerification);
  const summaries = useEditorStore((s) => s.projectInsightsSummaries);
  const stored = useEditorStore((s) => s.continuityActiveTab);
  const overview = useMemo(() => continuityOverview(chapters, verification), [chapters, verification]);
  const warnings = useMemo(() => computeTimelineWarnings(chapters), [chapters]);
  if (chapters.length === 0) return <NoChapters title="Continuity" />;
  const verified = overview.mode === "verified";
  const analysed = chapters.filter((c) => c.lastAnalyzedAt).length;
  const names = trackedNameCount(chapters);
  const categories = CONTINUITY_CATEGORIES.filter((c) => overview.categoryCounts[c.key] > 0);
  const tabs = [{ key: "overview", label: "Overview" }, ...categories.map((c) => ({ key: c.key, label: `${c.label} (${overview.categoryCounts[c.key]})` }))];
  const tab = activeTabOf(tabs, stored);
  const category = CONTINUITY_CATEGORIES.find((c) => c.key === tab);
  let body: React.ReactNode;
  if (analysed === 0) {
    body = <InsightsEmptyState subject="Continuity" message={COMMON_EMPTY_MESSAGE} />;
  } else if (overview.total === 0) {
    body = (
      <div className="insights-scroll">
        {!(summaries?.domains && "continuity" in summaries.domains) && (
          <div className="insights-empty">
            <strong>Your story world holds together</strong>
            <p>No continuity issues detected across your chapters. Characters, objects, and timeline references are tracking consistently.</p>
          </div>
        )}
        <DateSequence warnings={warnings} />
      </div>
    );
  } else {
    body = (
      <>
        <TabBar tabs={tabs} active={tab} onSelect={(key) => useEditorStore.setState({ continuityActiveTab: key })} />
        <div className="insights-scroll insights-stack">
          {!category ? (
            <>
              {categories.length >= 2 && (
                <DonutChart
                  items={categories.map((c) => ({ id: c.key, label: c.label, value: overview.categoryCounts[c.key] }))}
                  colors={categories.map((c) => c.colour)}
                  centerLabel={overview.total === 1 ? "issue" : "issues"}
                  legendText={(s) => `${s.label} (${s.value})`}
                  tooltipText={(s) => `${plural(s.value, "issue")} (${percent(s.value, overview.total)}%)`}
                />
              )}
              <h3>Conflicts by Chapter</h3>
              <div className="insights-legend">
                <span>
                  <span className="swatch" style={{ background: HEAT_COLOURS.clean }} />
                  Clean
                </span>
                <span>
                  <span className="swatch" style={{ background: HEAT_COLOURS.low }} />
                  1–2
                </span>
                <span>
                  <span className="swatch" style={{ background: HEAT_COLOURS.high }} />
                  3+
                </span>
              </div>
              <div className="insights-squares">
                {chapters.map((c, i) => (
                  <HeatCell key={c.id} chapter={c} index={i} count={overview.chapterCounts[i] ?? 0} />
                ))}
              </div>
            </>
          ) : (
            <>
              <TabGuidance text={category.guidance} />
              {verified ? (
                overview.conflicts
                  .filter((c) => c.category === category.key)
                  .map((c, i) => (
                    <article key={i} className="insights-card">
                      <p>{c.description}</p>
                      <span className={c.confidence === "high" ? "insights-badge tone-warning" : "insights-badge"}>{c.confidence === "high" ? "High" : c.confidence === "medium" ? "Medium" : "Low"}</span>
                      <AddToNotebookButton text={c.description} />
                      {(Array.isArray(c.chapterIndices) ? c.chapterIndices : []).map((k) => (
                        <ChapterLink key={k} chapterIndex={k - 1}>
                          Ch {k}{" "}
                        </ChapterLink>
                      ))}
                      <ul className="conflict-evidence">
                        {(Array.isArray(c.evidence) ? c.evidence : []).map((e, j) => (
                          <li key={j}>
                            <em>{e}</em>
                          </li>
                        ))}
                      </ul>
                    </article>
                  ))
              ) : (
                <CategoryDetails chapters={chapters} details={overview.details.filter((d) => d.category === category.key)} />
              )}
              {category.key === "timeline" && <DateSequence warnings={warnings} />}
            </>
          )}
        </div>
      </>
    );
  }
  return (
    <div className="insights-view" data-view="continuity">
      <DashboardHeader title="Continuity" subtitle={verified ? "Verified cross-chapter contradictions" : "Potential continuity concerns that may warrant attention"}>
        {names > 0 && <span>{names} characters</span>}
        <span>
          {verified ? verification!.chapterCount : analysed}/{chapters.length} analyzed
        </span>
        <GuideLink slug="continuity-timeline" />
      </DashboardHeader>
      <InsightsSummaryHeader domain="continuity" />
      {body}
    </div>
  );
}

function CategoryDetails({ chapters, details }: { chapters: Chapters; details: ReturnType<typeof continuityOverview>["details"] }) {
  if (details.length === 0) return <p className="insights-muted">No issues in this category.</p>;
  const groups = [...new Set(details.map((d) => d.chapterIndex))];
  return (
    <>
      {groups.map((index) => {
        const title = titleOf(chapters[index] ?? {});
        return (
          <div key={index}>
            <ChapterLink chapterIndex={index}>Ch {index + 1}</ChapterLink>
            {title !== "Untitled" && `: ${title}`}
            <ul>
              {details
                .filter((d) => d.chapterIndex === index)
                .map((d) => (
                  <li key={d.text}>
                    {capitalise(d.text)}<AddToNotebookButton text={`Ch ${index + 1}: ${d.text}`} />
                  </li>
                ))}
            </ul>
          </div>
        );
      })}
    </>
  );
}
