// Feedback reports to the maker's service; signed-in reports carry the bearer token.
import { osInfo } from "../platform/os";
import { APP_VERSION } from "./appVersion";
import { apiRequest, getAuthToken } from "./api/apiClient";
import { errorMessage } from "../platform/errors";

export const FEEDBACK_TYPES = [
  { value: "bug_report", label: "Bug Report" },
  { value: "feature_request", label: "Feature Request" },
  { value: "usability", label: "Usability" },
  { value: "performance", label: "Performance" },
  { value: "content", label: "Content" },
  { value: "positive", label: "Positive" },
] as const;
export type FeedbackType = (typeof FEEDBACK_TYPES)[number]["value"];

export const SUBJECT_MAX = 200;
export const DETAILS_MAX = 50_000;
export const ATTACHMENT_MAX_BYTES = 5 * 1024 * 1024;

export interface FeedbackInput {
  type: string;
  subject: string;
  body?: string;
  page?: string | null;
  attachment?: string | null;
  attachment_filename?: string | null;
}

export type FeedbackResult = { ok: true; data: unknown } | { ok: false; error: string };

/** "linux 6.1 (x86_64)"; the user-agent text when the plug-in knows nothing; null when neither. */
export function describePlatform(): string | null {
  let text = "";
  try {
    const info = osInfo();
    const known = (value: string | null | undefined) => (value && value !== "unknown" ? value : "");
    const guard = (read: () => string) => {
      try {
        return read();
      } catch {
        return "";
      }
    };
    const name = guard(() => known(info.platform) || known(info.osType)) || "unknown";
    const version = guard(() => known(info.version));
    const arch = guard(() => known(info.arch));
    text = `${name}${version ? ` ${version}` : ""}${arch ? ` (${arch})` : ""}`.trim();
  } catch {
    text = "";
  }
  if (text === "" || text === "unknown") {
    const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
    return agent || null;
  }
  return text;
}

/** The signed-in session, as far as a report needs it. */
export interface FeedbackSession {
  isAuthenticated: boolean;
  refresh(): Promise<unknown>;
}

/** Sends the report; signed in without a client token, the session is refreshed first so the report carries the bearer. */
export async function submitFeedback(input: FeedbackInput, session: FeedbackSession | null = null): Promise<FeedbackResult> {
  try {
    if (session?.isAuthenticated && !getAuthToken()) await session.refresh().catch(() => false);
    const report: Record<string, unknown> = {
      type: input.type,
      subject: input.subject,
      body: input.body ?? "",
      page: input.page ?? null,
      app_version: APP_VERSION,
      platform: describePlatform(),
    };
    if (input.attachment) {
      report.attachment = input.attachment;
      report.attachment_filename = input.attachment_filename || "screenshot.png";
    }
    const result = await apiRequest("/api/v1/stabilization/feedback", { method: "POST", body: report });
    if (result.ok) return { ok: true, data: result };
    return { ok: false, error: errorMessage(result.error, "Failed to submit feedback") };
  } catch (error) {
    return { ok: false, error: errorMessage(error, "Network error") };
  }
}
