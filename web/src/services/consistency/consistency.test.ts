import { beforeEach, describe, expect, it } from "vitest";
import { buildDashboardState, buildIssueActions } from "./dashboard";
import { filterIssues, getAllIssues, lookupIssue, registerIssue, resetIssueIdCounter, resetIssueStore, updateIssueStatus } from "./issueRegistry";
import { validateAnalysisRequestShape } from "./vocabulary";

beforeEach(() => {
  resetIssueStore();
  resetIssueIdCounter();
});

const issue = (over: Record<string, unknown> = {}) => registerIssue({ checkType: "character", description: "Eyes differ", ...over });

describe("issue registry", () => {
  it("numbers issues on after an emptying, and from 1 after a counter reset", () => {
    expect(issue().registered && issue().registered && issue().registered).toBe(true);
    resetIssueStore();
    expect(issue()).toMatchObject({ issueId: "m15-issue-4" });
    resetIssueIdCounter();
    expect(issue()).toMatchObject({ issueId: "m15-issue-1" });
  });

  it("refuses bad findings without using a number, and fills defaults", () => {
    expect(issue()).toMatchObject({ issueId: "m15-issue-1" });
    const refused = issue({ checkType: "setting" });
    expect(refused.registered === false && refused.error.description).toBe("Invalid check type: setting");
    expect(issue({ description: "" })).toMatchObject({ registered: false, error: { description: "Issue must include a description" } });
    const r = issue({ severity: "urgent", evidence: ["a quote", { chapter: 2 }] });
    expect(r.registered && r.issue).toMatchObject({ issueId: "m15-issue-2", severity: "minor", confidence: "moderate", status: "open", domain: "consistency", evidence: ["a quote", { chapter: 2 }] });
    expect(issue({ checkType: "causal" })).toMatchObject({ issue: { domain: "continuity" } });
  });

  it("filters on the criteria given and changes statuses freely", () => {
    issue({ severity: "major" });
    issue({ severity: "minor" });
    updateIssueStatus("m15-issue-2", "rejected");
    expect(filterIssues({ status: "open", severity: "major" }).map((i) => i.issueId)).toEqual(["m15-issue-1"]);
    expect(filterIssues({ status: null, severity: "" })).toHaveLength(2);
    expect(filterIssues()).toHaveLength(2);
    expect(updateIssueStatus("nope", "bogus")).toMatchObject({ updated: false, error: { cause: "issue_not_found" } });
    expect(updateIssueStatus("m15-issue-1", "bogus")).toMatchObject({ updated: false, error: { cause: "invalid_status" } });
    expect(updateIssueStatus("m15-issue-2", "open")).toMatchObject({ updated: true, previousStatus: "rejected", newStatus: "open" });
    expect(lookupIssue("m15-issue-2")!.status).toBe("open");
    expect(Object.isFrozen(getAllIssues()[0])).toBe(true);
  });

  it("validates analysis requests", () => {
    expect(validateAnalysisRequestShape({ scope: "chapter", checks: ["timeline", "setting"] })).toMatchObject({ valid: false, error: { description: "Invalid check type in request: setting" } });
    expect(validateAnalysisRequestShape({ scope: "book", checks: ["timeline"] })).toMatchObject({ valid: false, error: { cause: "missing_or_invalid_scope" } });
  });
});

describe("consistency dashboard", () => {
  it("labels issues, counts over all issues and offers the actions of each status", () => {
    issue({ checkType: "causal", severity: "critical", description: "Door opens before the key" });
    issue({ severity: "major" });
    const state = buildDashboardState({ filters: { severity: "critical" } });
    expect(state.issues.map((i) => i.displayLabel)).toEqual(["[Critical] Causal Continuity: Door opens before the key"]);
    expect(state.summary.bySeverity).toEqual({ critical: 1, major: 1, minor: 0, info: 0 });
    expect(state.summary.byCheckType.timeline).toBe(0);
    expect(state.latestAnalysis).toBeNull();
    expect(state.controls).toMatchObject({ canRunAnalysis: true, canExportIssues: true });
    const running = buildDashboardState({ latestAnalysis: { status: "running" } });
    expect(running.controls.canRunAnalysis).toBe(false);
    expect(running.latestAnalysis).toMatchObject({ statusLabel: "Running", durationMs: null, hasErrors: false });
    expect(buildIssueActions({ issueId: "x", status: "deferred" }).actions.map((a) => a.action)).toEqual(["accept", "reject"]);
    expect(buildIssueActions(null)).toEqual({ actions: [] });
  });
});
