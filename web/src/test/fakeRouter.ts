// A stand-in for the AI request router: a test sets the mode and the answers through `router`.
// Use: vi.mock("…/ai/router/AIRequestRouter", () => import("…/test/fakeRouter")).
import { vi } from "vitest";
import type { AIRequestResult } from "../services/ai/router/AIRequestRouter";

export const router = {
  platform: false,
  sendRequest: vi.fn<(...args: unknown[]) => Promise<AIRequestResult>>(),
  sendPlatformRequest: vi.fn<(...args: unknown[]) => Promise<AIRequestResult>>(),
};

export const isPlatformMode = () => router.platform;
export const sendRequest = (...args: unknown[]) => router.sendRequest(...args);
export const sendPlatformRequest = (...args: unknown[]) => router.sendPlatformRequest(...args);
