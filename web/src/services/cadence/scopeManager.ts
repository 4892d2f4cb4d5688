// Turns a requested analysis scope into the chapter and scene ids it covers.
import { type RewriteError, engineError } from "../analysis/rewriteError";
import { VALID_ANALYSIS_SCOPES } from "./vocabulary";

export interface ManuscriptData {
  acts?: readonly { id: string }[];
  chapters?: readonly { id: string; actId?: string | null; partId?: string | null }[];
  scenes?: readonly { id: string; chapterId?: string | null }[];
}

export interface ResolvedAnalysisScope {
  resolved: true;
  scope: string;
  scopeLabel: string;
  actIds?: string[];
  actCount?: number;
  partIds?: string[];
  chapterIds: string[];
  chapterCount: number;
  sceneIds: string[];
  sceneCount: number;
}

export type ScopeResult = ResolvedAnalysisScope | { resolved: false; error: RewriteError };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const missing = (description: string, cause: string): ScopeResult => ({ resolved: false, error: engineError("missing_input", description, cause) });
const list = <T>(v: readonly T[] | undefined): readonly T[] => (Array.isArray(v) ? v : []);

export function resolveAnalysisScope(request: unknown): ScopeResult {
  if (!isRecord(request)) return missing("Scope request must be a non-null object", "invalid_scope_request");
  const scope = request.scope;
  if (!(VALID_ANALYSIS_SCOPES as readonly unknown[]).includes(scope)) {
    return { resolved: false, error: engineError("structural", `Invalid scope: ${String(scope)}`, "invalid_scope_type") };
  }
  const target = isRecord(request.scopeTarget) ? request.scopeTarget : {};
  const data = (isRecord(request.manuscriptData) ? request.manuscriptData : {}) as ManuscriptData;
  const acts = list(data.acts);
  const chapters = list(data.chapters);
  const scenes = list(data.scenes);
  const result = (scopeLabel: string, chapterIds: string[], sceneIds: string[], extra: Partial<ResolvedAnalysisScope> = {}): ResolvedAnalysisScope => ({
    resolved: true,
    scope: scope as string,
    scopeLabel,
    ...extra,
    chapterIds,
    chapterCount: chapterIds.length,
    sceneIds,
    sceneCount: sceneIds.length,
  });
  const scenesOf = (ids: string[]) => {
    const set = new Set(ids);
    return scenes.filter((s) => s.chapterId != null && set.has(s.chapterId)).map((s) => s.id);
  };
  switch (scope) {
    case "full_manuscript": {
      const actIds = acts.map((a) => a.id);
      return result("Full Manuscript", chapters.map((c) => c.id), scenes.map((s) => s.id), { actIds, actCount: actIds.length });
    }
    case "act": {
      if (!target.actId) return missing("Act scope requires a scopeTarget with actId", "missing_act_id");
      const ids = chapters.filter((c) => c.actId === target.actId).map((c) => c.id);
      return result(`Act: ${String(target.actId)}`, ids, scenesOf(ids), { actIds: [target.actId as string], actCount: 1 });
    }
    case "part": {
      if (!target.partId) return missing("Part scope requires a scopeTarget with partId", "missing_part_id");
      const ids = chapters.filter((c) => c.partId === target.partId).map((c) => c.id);
      return result(`Part: ${String(target.partId)}`, ids, scenesOf(ids), { partIds: [target.partId as string] });
    }
    case "chapter": {
      if (!target.chapterId) return missing("Chapter scope requires a scopeTarget with chapterId", "missing_chapter_id");
      const id = target.chapterId as string;
      return result(`Chapter: ${id}`, [id], scenesOf([id]));
    }
    case "scene": {
      if (!target.sceneId) return missing("Scene scope requires a scopeTarget with sceneId", "missing_scene_id");
      const id = target.sceneId as string;
      const chapterId = scenes.find((s) => s.id === id)?.chapterId;
      return result(`Scene: ${id}`, chapterId ? [chapterId] : [], [id]);
    }
    default: {
      if (!target.range) return missing("Custom range scope requires a scopeTarget with range", "missing_custom_range");
      const range = isRecord(target.range) ? target.range : {};
      const ids = (v: unknown) => (Array.isArray(v) ? [...(v as string[])] : []);
      return result("Custom Range", ids(range.chapterIds), ids(range.sceneIds));
    }
  }
}

export function validateResolvedScope(resolvedScope: unknown): { valid: true } | { valid: false; error: string } {
  if (!isRecord(resolvedScope)) return { valid: false, error: "Resolved scope must be a non-null object" };
  if (resolvedScope.resolved !== true) return { valid: false, error: "Scope is not resolved" };
  if (!(VALID_ANALYSIS_SCOPES as readonly unknown[]).includes(resolvedScope.scope)) return { valid: false, error: "Resolved scope must have a valid scope type" };
  return { valid: true };
}
