// The chat icon: a chat bubble with a check mark and sparkles, in the current text colour.
export function AIChatIcon({ size = 24, className }: { size?: number; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" className={className} aria-hidden="true">
      <path d="M4 6.5A2.5 2.5 0 0 1 6.5 4h8A2.5 2.5 0 0 1 17 6.5v5a2.5 2.5 0 0 1-2.5 2.5H9l-4 3.5V14A2.5 2.5 0 0 1 4 11.5z" />
      <path d="m7.8 9.2 1.8 1.8 3.4-3.4" />
      <path d="M19.5 3v3M18 4.5h3M20 14.5v2.5M18.75 15.75h2.5" />
    </svg>
  );
}
