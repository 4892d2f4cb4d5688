// The program's own AI icons, drawn in the current text colour.

// The AI emblem of the rail and the style tools: a pen nib with sparkles.
export function AIIcon2({ size = 24, className }: { size?: number; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" className={className} aria-hidden="true">
      <path d="M4 20 7.5 10.5l6-2 2 2-2 6z" />
      <path d="m4 20 5.6-5.6" />
      <circle cx="10.6" cy="13.4" r="1.2" />
      <path d="m13.5 8.5 2.5-2.5 2 2-2.5 2.5" />
      <path d="M19 2v3M17.5 3.5h3M20.5 11v2M19.5 12h2" />
    </svg>
  );
}

// The analysis icon: a pulse line with sparkles.
export function AIAnalyzeIcon({ size = 24, className }: { size?: number; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" className={className} aria-hidden="true">
      <path d="M2.5 13.5h4l2.5-6 4 11 2.5-5h3" />
      <path d="M19 2v3M17.5 3.5h3M21 8.5v2M20 9.5h2" />
    </svg>
  );
}
