import type { ReactNode } from "react";
import { Button } from "../ui/Button";

// Simple drawn marks of the identity providers, 20 px, in their brand colours.
const MARKS: Record<string, ReactNode> = {
  google: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true">
      <path d="M10 2a8 8 0 0 1 5.3 2l-2.2 2.2A5 5 0 0 0 5.3 8.3L2.8 6.4A8 8 0 0 1 10 2z" fill="#EA4335" />
      <path d="M2.8 6.4l2.5 1.9a5 5 0 0 0 0 3.4l-2.5 1.9a8 8 0 0 1 0-7.2z" fill="#FBBC05" />
      <path d="M2.8 13.6l2.5-1.9A5 5 0 0 0 13 13.8l2.4 1.9A8 8 0 0 1 2.8 13.6z" fill="#34A853" />
      <path d="M18 10.2c0-.6-.1-1.1-.2-1.7H10v3.2h4.5a4 4 0 0 1-1.5 2.1l2.4 1.9A7.9 7.9 0 0 0 18 10.2z" fill="#4285F4" />
    </svg>
  ),
  azure: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true">
      <rect x="2" y="2" width="7.5" height="7.5" fill="#F25022" />
      <rect x="10.5" y="2" width="7.5" height="7.5" fill="#7FBA00" />
      <rect x="2" y="10.5" width="7.5" height="7.5" fill="#00A4EF" />
      <rect x="10.5" y="10.5" width="7.5" height="7.5" fill="#FFB900" />
    </svg>
  ),
  facebook: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true">
      <circle cx="10" cy="10" r="8" fill="#1877F2" />
      <path d="M11 18v-6h2l.4-2.4H11V8.3c0-.7.3-1.2 1.3-1.2h1.2V5a12 12 0 0 0-1.9-.2c-1.8 0-3 1.1-3 3.1v1.7H6.7V12h1.9v6z" fill="#fff" />
    </svg>
  ),
  apple: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true" fill="currentColor">
      <path d="M13.6 10.6c0-1.6 1.3-2.4 1.4-2.5a3.1 3.1 0 0 0-2.4-1.3c-1-.1-2 .6-2.5.6s-1.3-.6-2.2-.6a3.3 3.3 0 0 0-2.8 1.7c-1.2 2-.3 5.1.9 6.8.6.8 1.2 1.7 2.1 1.7s1.2-.5 2.2-.5 1.3.5 2.2.5 1.5-.9 2-1.7a7 7 0 0 0 .9-1.9 2.9 2.9 0 0 1-1.8-2.8zM12 5.6a2.9 2.9 0 0 0 .7-2.1 3 3 0 0 0-2 1 2.8 2.8 0 0 0-.7 2 2.5 2.5 0 0 0 2-.9z" />
    </svg>
  ),
  linkedin_oidc: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true">
      <rect x="2" y="2" width="16" height="16" rx="2" fill="#0A66C2" />
      <path d="M5.5 8h2v6.5h-2zM6.5 5a1.1 1.1 0 1 1 0 2.2 1.1 1.1 0 0 1 0-2.2zM9 8h1.9v.9a2.1 2.1 0 0 1 1.9-1c2 0 2.4 1.3 2.4 3v3.6h-2v-3.2c0-.8 0-1.8-1.1-1.8s-1.2.8-1.2 1.7v3.3H9z" fill="#fff" />
    </svg>
  ),
  x: (
    <svg viewBox="0 0 20 20" width={20} height={20} aria-hidden="true" fill="currentColor">
      <path d="M3 3h4.2l3.3 4.6L14.5 3H17l-5.3 6.1L17.5 17h-4.2l-3.6-5-4.3 5H3l5.6-6.4z" />
    </svg>
  ),
};

export function SocialLoginButton({
  provider,
  label,
  onClick,
  disabled,
  iconOnly = false,
}: {
  provider: string;
  label: string;
  onClick: () => void;
  disabled?: boolean;
  iconOnly?: boolean;
}) {
  const mark = MARKS[provider] ?? null;
  return (
    <Button
      variant="secondary"
      type="button"
      className={iconOnly ? "social-login icon-only" : "social-login"}
      title={`Continue with ${label}`}
      aria-label={`Continue with ${label}`}
      disabled={disabled}
      onClick={onClick}
    >
      {mark}
      {!iconOnly && <span>{label}</span>}
    </Button>
  );
}
