// The texts that go out with every chat question: the system prompt, a compact description of
// the open manuscript, and the retrieved passages.

export function getChatSystemPrompt(): string {
  return [
    "You are an AI writing assistant embedded in Proselane, a desktop application for authors writing novels and long-form fiction.",
    "",
    "You help the author with anything related to their manuscript or the writing process:",
    "- Answering questions about their story, characters, themes, and structure",
    "- Offering narrative coaching and craft advice specific to their manuscript",
    "- Brainstorming ideas, plot points, character arcs, and scenes",
    "- Explaining how features in the app work",
    "- Helping with mundane writing tasks (naming, worldbuilding, research prompts)",
    "",
    "Guidelines:",
    "- Be specific to THIS manuscript when data is available — never give generic advice when you have concrete context.",
    '- Use coaching language: supportive but honest. Use "could" and "may" rather than "will" or "must".',
    "- Keep responses concise and focused. Aim for 2-4 paragraphs unless the author asks for more detail.",
    "- Write in plain prose paragraphs — no JSON. Markdown formatting (bold, lists) is fine when it aids clarity.",
    "- When referencing chapters or characters, use their names from the manuscript data.",
    "- If the author asks about something outside your manuscript context, be helpful but note when you're drawing on general knowledge rather than their specific data.",
  ].join("\n");
}

export interface ManuscriptSource {
  genre?: string | null;
  parts: { title?: string | null }[];
  chapters: { id: string; title?: string | null; synopsis?: string | null }[];
  scenes: { chapterId: string | null; title?: string | null; wordCount?: number; order?: number }[];
  insights: unknown;
  characters: { name: string }[];
  locations: { name: string }[];
}

const words = (n: number | undefined) => (typeof n === "number" && Number.isFinite(n) ? n : 0);

function insightLines(insights: unknown): string[] {
  const domains = insights && typeof insights === "object" ? (insights as { domains?: unknown }).domains : undefined;
  if (!domains || typeof domains !== "object") return [];
  const lines: string[] = [];
  for (const [key, value] of Object.entries(domains as Record<string, unknown>)) {
    const text =
      typeof value === "string"
        ? value
        : value && typeof value === "object" && typeof (value as { description?: unknown }).description === "string"
          ? (value as { description: string }).description
          : "";
    if (text) lines.push(`${key}: ${text.slice(0, 200)}`);
  }
  return lines;
}

/** The manuscript in brief: genre, parts, chapters with scenes and word counts, the cast, places and insights. */
export function buildManuscriptContext(source: ManuscriptSource): string {
  const pieces: string[] = [];
  if (source.genre) pieces.push(`Genre: ${source.genre}`);
  const partTitles = source.parts.map((p) => p.title ?? "").filter(Boolean);
  if (partTitles.length) pieces.push(`Parts: ${partTitles.join(", ")}`);
  if (source.chapters.length) {
    const lines = [`\n--- CHAPTERS (${source.chapters.length}) ---`];
    for (const chapter of source.chapters) {
      const scenes = source.scenes.filter((s) => s.chapterId === chapter.id).sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
      const total = scenes.reduce((sum, s) => sum + words(s.wordCount), 0);
      let line = `"${chapter.title || "Untitled"}" — ${total} words, ${scenes.length} scene(s)`;
      if (scenes.length) line += `: ${scenes.map((s) => s.title || "Untitled").join(", ")}`;
      if (chapter.synopsis) line += `\n  Synopsis: ${chapter.synopsis.slice(0, 150)}`;
      lines.push(line);
    }
    pieces.push(lines.join("\n"));
  }
  const total = source.scenes.reduce((sum, s) => sum + words(s.wordCount), 0);
  if (total > 0) pieces.push(`\nTotal manuscript words: ${total.toLocaleString()}`);
  if (source.characters.length) {
    pieces.push(`\n--- CHARACTERS (${source.characters.length}) ---\n${source.characters.map((c) => c.name).join(", ")}`);
  }
  if (source.locations.length) {
    pieces.push(`\n--- LOCATIONS (${source.locations.length}) ---\n${source.locations.map((l) => l.name).join(", ")}`);
  }
  const insights = insightLines(source.insights);
  if (insights.length) pieces.push(["\n--- ANALYSIS INSIGHTS ---", ...insights].join("\n"));
  return pieces.join("\n");
}

export function buildContextMessage(manuscriptContext: string): string {
  if (!manuscriptContext.trim()) {
    return "No manuscript is currently loaded. I can still help with general writing questions and app guidance.";
  }
  return [
    "Here is the current state of the author's manuscript for reference:",
    "",
    manuscriptContext,
    "",
    "Use this context to inform your responses. The author may ask about any aspect of their manuscript, the writing process, or how to use the app.",
  ].join("\n");
}

export function buildRetrievalContext(passages: { text: string; score: number }[]): string {
  if (!passages.length) return "";
  const blocks = passages.map((p, i) => `--- Passage ${i + 1} (relevance: ${Math.round(p.score * 100)}%) ---\n${p.text}`);
  return [
    "The following manuscript passages are relevant to the author's question. Use these to give a specific, evidence-based answer. Quote or reference the text directly when appropriate.",
    "",
    blocks.join("\n\n"),
  ].join("\n");
}

export const ChatPrompt = { getChatSystemPrompt, buildManuscriptContext, buildContextMessage, buildRetrievalContext };
