export const STEPS = [
  {
    id: "how-it-works",
    title: "How Proselane Works",
    description: "A writing environment built around your story:",
    details: [
      "Start your way — import an existing manuscript or create a new project from scratch",
      "Write, organize, and develop — use the scene editor, chapter/scene cards, outline, notebook, and structure views to shape your story your way",
      "Get AI insights when you're ready — optionally run analysis for coaching on structure, pacing, characters, and themes",
      "Shape the final product — use the Style editor to control typography, layout, and formatting for a polished, publish-ready export",
    ],
  },
  {
    id: "welcome",
    title: "Your Narrative Coach",
    description: "AI-driven actionable guidance that helps you understand, refine, and elevate your story.",
    details: [
      "Coaching on structure, pacing, character arcs, and themes",
      "Plain-language feedback with clear next steps",
      "You stay in full creative control",
    ],
  },
  {
    id: "ai-disclosure",
    title: "About the AI",
    description: "Proselane uses AI for analysis, not content generation.",
    details: [
      "AI does not store or train on your manuscripts",
      "All analysis is deterministic and audit-friendly",
      "You retain full creative control and all rights to your work",
      "Every insight is explainable and traceable",
    ],
  },
] as const;
