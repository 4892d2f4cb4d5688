// The built-in quick reference: one entry per main view and per right-side panel. Shortcuts are
// written "Mod+…" and shown as the platform writes them.
import { webSiteUrl } from "../../platform/config";
import { withShortcuts } from "../../utils/shortcuts";

export interface GuidanceEntry {
  title: string;
  summary: string;
  sections: { heading: string; body: string }[];
}

type Raw = [title: string, summary: string, sections: [string, string][]];

const PROTECT = `Read more in the online help article on protecting your work: ${webSiteUrl("/help/protecting-your-work")}`;

const RAW: Record<string, Raw> = {
  write: ["Writing", "Your main workspace for drafting and editing scenes.", [
    ["Scene-Based Editing", "Proselane uses a scene-first model. Each chapter contains one or more scenes, and you edit one scene at a time. Click a scene in the sidebar to switch. Use Mod+Shift+[ and Mod+Shift+] to move between scenes quickly."],
    ["Formatting", "Standard formatting shortcuts: Mod+B (bold), Mod+I (italic), Mod+U (underline), Mod+Shift+X (strikethrough). Headings can be set with Mod+Alt+1/2/3."],
    ["Quick Open", "Press Mod+P or click the search box in the toolbar to open Quick Open. Type to search across scenes, chapters, characters, locations, and front/back matter sections. Use arrow keys to navigate and Enter to jump directly to any item in your project. Results show type badges and chapter context for easy identification."],
    ["Typewriter Scrolling", "Turn on Typewriter in the ribbon's View group to keep the line you are typing in the middle of the screen."],
    ["Focus Highlight", "Click Highlight in the ribbon to cycle through paragraph and sentence dimming, so only the text you are working on stands out."],
    ["Writing Goals", "Open Goals in the ribbon or press Mod+Shift+G to set a daily word target; the status bar shows your session words."],
    ["Split Editor", "Click Split in the ribbon or press Mod+\\ to open a reference pane beside the editor. Mod+Shift+\\ switches between side-by-side and stacked."],
    ["Manuscript Preview", "Press Mod+Shift+P or click Preview to see the active chapter laid out as a printed page beside the editor."],
    ["Scene Metadata", "Open Details (Mod+Shift+M) to set a scene's location, date, timeline marker and characters."],
    ["Find & Replace", "Press Mod+F to find in the current scene, Mod+H to replace, and Mod+Shift+F to search the whole project."],
    ["Structural Search Operators", "Narrow a project search to chapters or scenes by adding the operators listed in the find bar's help menu."],
    ["Formatting Filters & Saved Searches", "Filter matches by formatting such as italics, and save a search you run often so you can pick it again from the find bar."],
    ["Snapshots", "Press Mod+Shift+S or click Snapshot to save a version of the scene before a big revision; you can compare and restore it later."],
    ["Focus Mode", "Click Focus in the ribbon to hide the app bar, sidebar and panels. Press Esc to leave."],
    ["Auto-Backup", `Proselane makes a ZIP backup of the open project every 30 minutes by default and keeps the last ten in "Proselane Backups" in your Documents folder. You can choose an interval from 15 minutes to 4 hours in Settings → Auto-Backup, and restore a backup through File > Restore from Archive (Mod+Shift+O). ${PROTECT}`],
    ["Cloud Sync", `When you are signed in, each save is followed by an encrypted upload: the project is encrypted on your device with AES-256-GCM first, uploads are at least 5 minutes apart, and unchanged content is not uploaded again. The status bar shows Syncing, Synced, Conflict or Sync failed. Switch it per project in Settings → Cloud Sync and restore through File > Cloud Projects. ${PROTECT}`],
    ["Restoring Your Work", `You can recover a project from your cloud projects, or from a local archive with Cmd+Shift+O on Mac and Ctrl+Shift+O on Windows and Linux. ${PROTECT}`],
  ]],
  outline: ["Outline", "View and reorganize your manuscript structure.", [
    ["Drag to Reorder", "Drag chapters or scenes to reorder them. Scenes can be moved between chapters by dragging them to a different chapter group."],
    ["Quick Edits", "Click any chapter or scene title to rename it inline. Use the context menu for additional operations like adding scenes, splitting, or merging."],
  ]],
  cards: ["Corkboard", "Visual card view of your manuscript for spatial organization.", [
    ["Chapters Tab", "The Chapters tab displays chapter-level cards in a grid. Each card shows the chapter title and key stats. Drag cards to reorder your chapter sequence."],
    ["Scenes Tab", "The Scenes tab shows scene-level cards grouped by chapter. Each card displays the scene title, word count, and metadata. Drag cards to reorder scenes within or across chapters."],
  ]],
  characters: ["Characters", "Track and manage the characters in your story.", [
    ["Character Profiles", "Create profiles for your characters with descriptions, roles, and notes. Characters can be tagged to scenes via the Metadata Inspector."],
    ["AI-Derived Characters", "Use the Story Bible on the Structure Dashboard to automatically extract characters from your manuscript. Extracted characters go through an approval workflow before being added here. You can also create characters manually at any time."],
  ]],
  locations: ["Locations", "Manage the settings and places in your story.", [
    ["Location Profiles", "Create location entries with descriptions and notes. Assign locations to scenes via the Metadata Inspector to track where your story takes place."],
  ]],
  notebook: ["Notebook", "A flexible scratchpad for research, world-building, and notes.", [
    ["Folders & Items", "Organize notes into folders. Each item has a rich text editor. Use Mod+Alt+N to create a new item and Mod+Backspace to remove one."],
    ["Tags & Filtering", "Tag notebook items for quick filtering. Use the tag filter bar to narrow down your notes by topic or category."],
    ["Scene Links", "Link notebook items to specific scenes for quick reference. Linked items appear when you're editing the associated scene."],
  ]],
  style: ["Style Editor", "Configure typography, layout, and formatting for your exported book.", [
    ["Style Targets", "Proselane defines 41 style targets across front matter, body matter, back matter, and page layout. Select a target to customize its appearance."],
    ["Templates", "Start with a built-in template, then apply per-target overrides. Your customizations are saved with the project."],
    ["Chapter Headings", "Choose the chapter target to set the number and title styles, spacing and an ornament for your chapter openings."],
    ["Scene Headers & Numbering", "The scene header target controls which header fields print and how scenes are numbered within a chapter."],
    ["Print vs. Ebook Preview", "Switch the preview between print and ebook to check both layouts; page geometry applies to print only."],
    ["Running Headers & Footers", "Use tokens like %title%, %chapter_title%, and %page_number% in running content fields. These are replaced with actual values during export."],
  ]],
  "structure-dashboard": ["Structure Dashboard", "Manuscript structure at a glance with Story Bible extraction.", [
    ["Stats Overview", "The top row counts your chapters, scenes and words and shows how they are spread over the manuscript."],
    ["Story Bible", "Run the Story Bible extraction to have characters, locations and relationships proposed from your text."],
    ["Reviewing Extractions", "Each proposed item shows where it was found; approve, edit or reject it before it is kept."],
    ["Committing Approved Items", "Click commit to add the approved items to your Characters and Locations views."],
    ["Freshness & Re-extraction", "A badge shows when chapters changed since the last extraction; run it again to pick up new material."],
  ]],
  "plot-grid": ["Plot Grid", "Track story beats across plotlines and chapters in a grid.", [
    ["Grid Layout", "Plotlines run down the side and chapters across the top; each cell holds the beat of that plotline in that chapter."],
    ["Editing Beats", "Click a cell to write or change its beat."],
    ["Managing Plotlines", "Add, rename, colour and reorder plotlines from the row headers."],
    ["Thread Health", "Each plotline shows how regularly it appears, so you can see threads that go quiet."],
    ["Spotting Gaps", "Empty runs of cells mark chapters where a plotline is absent."],
  ]],
  "relationship-map": ["Relationship Map", "Interactive force-directed graph of character relationships.", [
    ["Reading the Map", "Each circle is a character and each line a relationship; closer, thicker links are stronger ones."],
    ["Interaction", "Drag characters to arrange the map and click one to see its relationships."],
    ["Relationship Types", "Line colours show the kind of relationship, such as family, romance or rivalry."],
    ["Adding Relationships", "Add a relationship from a character's profile or by accepting one proposed by the Story Bible."],
  ]],
  "key-findings": ["Key Findings", "AI-generated summary of your manuscript's strengths and areas for improvement.", [
    ["Report Card", "The Report Card tab shows a prioritized list of findings — both issues and strengths — with severity levels and actionable guidance. Work through the highest-severity items first for the biggest impact."],
    ["Health Summary", "The Health Summary tab provides a narrative overview of your manuscript's overall condition. Use it as a quick pulse check before diving into specific insight domains."],
  ]],
  dashboard: ["Dashboard", "Manuscript analytics at a glance.", [
    ["Scene Length Distribution", "See how long your scenes are and spot unusually short or long ones."],
    ["Chapter Balance", "Compare chapter lengths to find chapters that run much longer or shorter than the rest."],
    ["Dialogue vs Narration", "See the share of dialogue in each chapter."],
    ["POV Distribution", "See how many scenes each point-of-view character carries."],
  ]],
  storyline: ["Storyline", "Visualize the narrative flow of your manuscript scene by scene.", [
    ["Timeline vs Chapter Mode", "Switch between story time order and the order of chapters in the book."],
    ["Scene Nodes", "Each node is a scene; its size follows its length."],
    ["Navigating to Scenes", "Click a node to open that scene in the editor."],
    ["POV Color Coding", "Nodes are coloured by their point-of-view character."],
  ]],
  "structure-overview": ["Structure Overview", "Dashboard showing manuscript structure metrics.", [
    ["Summaries", "Read the chapter summaries from the analysis side by side."],
    ["Acts", "See how your chapters fall into acts and where the turning points land."],
    ["Transitions", "Review how each chapter hands over to the next."],
  ]],
  "tension-plot": ["Tension Plot", "Visualize the tension and stakes across your manuscript.", [
    ["EKG", "The curve shows tension scene by scene; flat stretches and sudden drops stand out."],
    ["Insights", "Read notes on where tension builds, peaks and eases."],
  ]],
  "pacing-heatmap": ["Pacing Heatmap", "Scene-level pacing analysis across your manuscript.", [
    ["Heatmap", "Each cell is a scene coloured from slow to fast."],
    ["Distribution", "See how many scenes fall into each pace."],
    ["Trends", "Follow the pace over the course of the book."],
    ["Chapter Table", "Compare the pace of chapters in a sortable table."],
  ]],
  "character-tracking": ["Character Tracking", "Track character appearances and interactions across scenes.", [
    ["Chapter Presence", "See which characters appear in each chapter."],
    ["Scene Presence", "See scene by scene who is on the page."],
    ["Ranking", "Characters are ranked by how often they appear."],
    ["Evolution", "Follow how a character's role changes over the book."],
    ["Arc Notes", "Read the analysis notes on each character's arc."],
  ]],
  continuity: ["Continuity", "AI-powered cross-chapter consistency checking.", [
    ["Conflict Categories", "Findings are grouped by kind, such as timeline, physical detail or knowledge."],
    ["Severity Levels", "Each finding is marked high, medium or low."],
    ["Resolving Issues", "Open a finding to jump to the passages involved, then mark it resolved or dismiss it."],
    ["Distribution Chart", "See which chapters hold the most findings."],
  ]],
  "themes-motifs": ["Themes & Motifs", "Track recurring themes and motifs in your manuscript.", [
    ["Frequency", "See how often each theme and motif occurs."],
    ["Timeline", "See where in the book each one appears."],
    ["Evolution", "Follow how a theme develops from chapter to chapter."],
    ["Emotional Curve", "See the emotional tone that goes with each theme."],
  ]],
  "voice-dashboard": ["Voice Dashboard", "Analyze voice consistency across your manuscript.", [
    ["Summary", "Read an overview of your narrative voice."],
    ["Anomalies", "See scenes whose voice differs markedly from the rest."],
    ["Chapter Voice Map", "Compare voice measures chapter by chapter."],
  ]],
  "consistency-check": ["Consistency Check", "Systematic consistency analysis across your entire manuscript.", [
    ["How It Works", "The check compares facts about characters, places and events across the manuscript and lists contradictions."],
    ["Issue Workflow", "Open an issue, check the passages, then resolve or dismiss it."],
    ["Severity Filtering", "Show only the severities you want to work on."],
    ["Batch Actions", "Select several issues to resolve or dismiss them together."],
  ]],
  "emotional-cadence": ["Emotional Cadence", "Computational analysis of emotional texture and rhythm in your manuscript.", [
    ["Instant Analysis", "This view is computed on your device from the text itself, without an AI request."],
    ["Emotional Texture", "See the mix of emotions in each scene."],
    ["Cadence Patterns", "See how emotional intensity rises and falls across the book."],
    ["Recommendations", "Read suggestions for stretches that stay at one pitch for long."],
  ]],
  "marketing-blurbs": ["Marketing Blurbs", "AI-generated marketing copy for your book.", [
    ["Generating Blurbs", "Generate back-cover copy, taglines, and marketing descriptions based on your manuscript content. Edit and refine the generated text to match your voice."],
  ]],
  "marketing-cover": ["Cover Design", "Design and compose your book cover.", [
    ["Cover Composition", "Set front cover imagery, back cover text overlays, and spine configuration. The cover is exported alongside your manuscript."],
  ]],
  "panel:proofread": ["Proofread", "Grammar, style, and readability analysis.", [
    ["Local vs AI Analysis", "Grammar checks run locally and instantly. Style analysis uses AI for deeper feedback on passive voice, show-don't-tell, cliches, and more."],
    ["Fixing Issues", "Click an issue to highlight it in the editor. Use the fix button for one-click corrections, or dismiss issues you want to keep."],
  ]],
  "panel:rewrite": ["Rewrite", "AI-powered rewriting with fine-grained control.", [
    ["Rewrite Modes", "Choose from different rewrite modes — tighten, expand, rephrase, or adjust tone. Each mode applies a different transformation to your selected text."],
    ["Dimensions", "Toggle narrative dimensions on or off to control what aspects of the text the AI focuses on during rewriting."],
  ]],
  "panel:split": ["Split Editor", "View reference material alongside your writing.", [
    ["Reference Pane", "The pane beside the editor shows another scene or note while you write."],
    ["What You Can Reference", "Pick any scene, chapter, section, character, location or notebook item."],
    ["Layout", "Press Mod+Shift+\\ to switch between side-by-side and stacked panes; Mod+\\ closes the pane."],
  ]],
  "panel:snapshot": ["Snapshots", "Version history with word-level diff comparison.", [
    ["Creating Snapshots", "Click Take Snapshot to save the current scene with a name."],
    ["Automatic Snapshots", "A snapshot is also taken before large changes such as an accepted rewrite."],
    ["Comparing & Restoring", "Select a snapshot to see the words added and removed since, and restore it if you want it back."],
  ]],
  "panel:goals": ["Writing Goals", "Set targets and track your writing progress.", [
    ["Word Count Goals", "Set a daily target; the status bar shows today's words against it."],
    ["Deadlines", "Set a target date and total, and see the daily pace it takes."],
    ["Sprint Timer", "Start a timed sprint and see the words you wrote during it."],
    ["Streaks", "Days on which you reach your goal add to your streak."],
  ]],
  "panel:ai-chat": ["AI Chat", "Have a conversation with AI about your manuscript.", [
    ["Context-Aware", "The AI chat is aware of your current scene and manuscript context. Ask questions about plot, characters, pacing, or request specific help with your writing."],
    ["Conversations", "Chat history is saved per conversation. Create new conversations for different topics, and rename them for easy reference."],
  ]],
  "panel:narration": ["Narration", "Listen to your scene read aloud with professional AI voices.", [
    ["Generating Audio", "Generate Narration turns the active scene into speech. The audio is generated on demand and played at once in the panel."],
    ["Playback Controls", "Play, pause and skip with the panel's controls, and change the speed with the speed buttons."],
    ["Stale Audio", "When the scene changes after narration was made, the panel marks the audio as out of date so you can generate it again."],
    ["Voice & Provider", "Pick the voice and provider in Settings → Narration."],
    ["Bring Your Own Key", "Enter your own OpenAI or ElevenLabs key in Settings → Narration. ElevenLabs offers additional, more expressive voices."],
  ]],
};

export const GUIDANCE: Record<string, GuidanceEntry> = Object.fromEntries(
  Object.entries(RAW).map(([key, [title, summary, sections]]) => [
    key,
    { title, summary, sections: sections.map(([heading, body]) => ({ heading, body: withShortcuts(body) })) },
  ]),
);

export interface GuidanceFlags {
  activeView: string;
  proofreadOpen?: boolean;
  rewritePanelOpen?: boolean;
  aiChatOpen?: boolean;
  snapshotPanelOpen?: boolean;
  goalsPanelOpen?: boolean;
  splitPaneOpen?: boolean;
  narrationOpen?: boolean;
}

export function resolveGuidance(flags: GuidanceFlags): GuidanceEntry | undefined {
  const panels: [boolean | undefined, string][] = [
    [flags.proofreadOpen, "panel:proofread"],
    [flags.rewritePanelOpen, "panel:rewrite"],
    [flags.aiChatOpen, "panel:ai-chat"],
    [flags.snapshotPanelOpen, "panel:snapshot"],
    [flags.goalsPanelOpen, "panel:goals"],
    [flags.splitPaneOpen, "panel:split"],
    [flags.narrationOpen, "panel:narration"],
  ];
  const open = panels.find(([flag]) => flag);
  return GUIDANCE[open ? open[1] : flags.activeView];
}
