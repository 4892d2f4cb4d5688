// Upload, status, conflict detection, download, listing and deletion of encrypted project copies.
import { apiRequest, apiUploadBinary } from "../api/apiClient";
import { createArchiveBytes, restoreArchiveBytes } from "../archive/projectArchive";
import { decrypt, encrypt, getSaltHex, restoreSalt, sha256Hex } from "./encryption";
import { errorMessage } from "../../platform/errors";


export interface CloudStatus {
  exists: boolean;
  content_hash?: string;
  version?: number;
  synced_at?: string;
  encryption_salt?: string;
}

export interface CloudProject {
  project_id: string;
  project_title: string;
  version: number;
  synced_at: string;
  encrypted_size: number;
}

export interface SyncParams {
  projectHandle: string;
  projectId: string;
  projectTitle: string;
  userId: string;
}

export type SyncResult = { ok: true; skipped: true } | { ok: true; version: number; synced_at: string } | { ok: false; error: string };


export async function checkCloudStatus(projectId: string, options: { signal?: AbortSignal } = {}): Promise<CloudStatus> {
  const result = await apiRequest<CloudStatus>(`/api/v1/sync/status/${encodeURIComponent(projectId)}`, { signal: options.signal });
  if (!result.ok) return { exists: false };
  return { ...result, exists: !!result.exists };
}

export async function syncProject({ projectHandle, projectId, projectTitle, userId }: SyncParams): Promise<SyncResult> {
  try {
    const archive = await createArchiveBytes(projectHandle);
    const hash = await sha256Hex(archive);
    const status = await checkCloudStatus(projectId);
    if (status.exists && status.content_hash === hash) return { ok: true, skipped: true };
    const container = await encrypt(archive, userId);
    const result = await apiUploadBinary<{ version: number; synced_at: string }>("/api/v1/sync/upload", container, {
      "Project-Id": projectId,
      "Project-Title": encodeURIComponent(projectTitle),
      "Content-Hash": hash,
      "Encryption-Salt": await getSaltHex(),
    });
    if (!result.ok) return { ok: false, error: errorMessage(result.error, "Upload failed") };
    return { ok: true, version: result.version, synced_at: result.synced_at };
  } catch (error) {
    console.error("Cloud sync failed:", error);
    return { ok: false, error: errorMessage(error) };
  }
}

export interface ConflictCheck {
  conflict: boolean;
  localHash: string;
  cloudData: CloudStatus | null;
}

export async function detectConflict(projectHandle: string, projectId: string, options: { signal?: AbortSignal } = {}): Promise<ConflictCheck> {
  const { signal } = options;
  const none = (localHash = ""): ConflictCheck => ({ conflict: false, localHash, cloudData: null });
  try {
    if (signal?.aborted) return none();
    const archive = await createArchiveBytes(projectHandle);
    if (signal?.aborted) return none();
    const localHash = await sha256Hex(archive);
    if (signal?.aborted) return none(localHash);
    const cloud = await checkCloudStatus(projectId, { signal });
    if (!cloud.exists) return none(localHash);
    return { conflict: cloud.content_hash !== localHash, localHash, cloudData: cloud };
  } catch (error) {
    if (!signal?.aborted) console.warn("Cloud conflict check failed:", error);
    return none();
  }
}

export async function downloadCloudProject(projectId: string, destPath: string, userId: string): Promise<{ ok: true; path: string } | { ok: false; error: string }> {
  try {
    const status = await checkCloudStatus(projectId);
    if (status.exists && status.encryption_salt) await restoreSalt(status.encryption_salt).catch(() => {});
    const link = await apiRequest<{ url: string }>(`/api/v1/sync/download/${encodeURIComponent(projectId)}`);
    if (!link.ok || !link.url) return { ok: false, error: "Failed to get download URL" };
    const response = await fetch(link.url);
    if (!response.ok) return { ok: false, error: `Download failed: ${response.status}` };
    const plain = await decrypt(new Uint8Array(await response.arrayBuffer()), userId);
    // "Use Cloud Version" writes into the open project's own folder.
    await restoreArchiveBytes(plain, destPath, { overExisting: true });
    return { ok: true, path: destPath };
  } catch (error) {
    console.error("Cloud download failed:", error);
    return { ok: false, error: errorMessage(error) };
  }
}

export const listCloudProjects = () => apiRequest<{ projects?: CloudProject[] }>("/api/v1/sync/projects");
export const deleteCloudProject = (projectId: string) => apiRequest(`/api/v1/sync/projects/${encodeURIComponent(projectId)}`, { method: "DELETE" });
