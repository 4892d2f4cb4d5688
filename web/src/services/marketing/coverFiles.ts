// The cover images on disk: the final front cover saved into the project, the exports through
// the save dialog, and the author's own pictures copied into "assets/covers/".
import { saveDialog } from "../../platform/dialog";
import { readFile } from "../../platform/fs";
import { normalizeCoverError } from "../ai/marketing/errors";
import { type MarketingError, type MarketingSnapshot, failure } from "../ai/marketing/ports";
import { fileSystem, getAssetUrl, isSafeRelativePath } from "../project/fileSystem";
import { type CanvasEnv, browserCanvasEnv, forgetDecodedImages } from "./canvas";
import { compositeBackCover, compositeCoverWithText, compositeSpine, spineWidth } from "./compositors";
import type { BackCoverBackground, BackCoverImage, BackCoverOverlaySettings, CoverOverlaySettings, SpineBackground, SpineOverlaySettings } from "./records";

export const FINAL_COVER_PATH = "assets/covers/final-cover.png";

type Saved = { ok: true; path: string } | { ok: false; error: MarketingError; cancelled?: false };
type Exported = Saved | { ok: false; cancelled: true };

/** The files the studio needs besides the snapshot; tests replace them. */
export interface CoverFileIo {
  env: CanvasEnv;
  writeBinaryFile(projectPath: string, relative: string, bytes: Uint8Array): Promise<void>;
  writeAbsoluteBinary(path: string, bytes: Uint8Array): Promise<void>;
  readAbsoluteFile(path: string): Promise<Uint8Array>;
  saveDialog(options: { defaultPath: string; filters: { name: string; extensions: string[] }[] }): Promise<string | null>;
  assetUrl(projectPath: string, relative: string): string;
}

export const defaultCoverFileIo: CoverFileIo = {
  env: browserCanvasEnv,
  writeBinaryFile: (handle, relative, bytes) => fileSystem.writeBinaryFile(handle, relative, bytes),
  writeAbsoluteBinary: (path, bytes) => fileSystem.writeAbsoluteBinary(path, bytes),
  readAbsoluteFile: (path) => readFile(path),
  saveDialog: (options) => saveDialog(options),
  assetUrl: (handle, relative) => getAssetUrl(handle, relative),
};

/** The suggested export name: the title with everything but ASCII letters, digits, "_" and "-" as "_", lower case. */
export const suggestedFileName = (title: string | null | undefined, suffix: string): string =>
  `${(title || "cover").replace(/[^A-Za-z0-9_-]/g, "_").toLowerCase()}${suffix}`;

/** The approved concept's project path, or why there is none. */
export function approvedConceptPath(snapshot: Pick<MarketingSnapshot, "approvedCoverId" | "coverConcepts">): { ok: true; path: string } | { ok: false; error: MarketingError } {
  const concepts = snapshot.coverConcepts?.concepts;
  if (!snapshot.approvedCoverId || !concepts) return failure("no_approved_cover", "No cover has been approved. Select a cover concept first.");
  const concept = concepts.find((c) => c.id === snapshot.approvedCoverId);
  if (!concept) return failure("concept_not_found", "The approved cover concept could not be found.");
  return { ok: true, path: concept.path };
}

/** The front's base image: the author's own picture, else the approved concept. */
export function frontBaseImage(snapshot: Pick<MarketingSnapshot, "approvedCoverId" | "coverConcepts" | "coverOverlaySettings">) {
  const custom = snapshot.coverOverlaySettings?.customCoverImage;
  return custom ? ({ ok: true, path: custom } as const) : approvedConceptPath(snapshot);
}

const url = (io: CoverFileIo, handle: string, relative: string) => {
  if (!isSafeRelativePath(relative)) throw new Error(`Path leaves the project folder: ${relative}`);
  return io.assetUrl(handle, relative);
};

async function composeFront(snapshot: MarketingSnapshot, settings: CoverOverlaySettings | null, io: CoverFileIo): Promise<{ ok: true; bytes: Uint8Array } | { ok: false; error: MarketingError }> {
  const handle = snapshot.projectHandle;
  if (!handle) return failure("no_project", "No project is currently open.");
  const base = frontBaseImage({ ...snapshot, coverOverlaySettings: settings });
  if (!base.ok) return base;
  const bytes = await compositeCoverWithText(url(io, handle, base.path), snapshot.projectTitle || "Untitled", snapshot.projectAuthor || "", { ...(settings ?? {}), subtitleText: snapshot.projectSubtitle || "" }, io.env);
  return { ok: true, bytes };
}

export async function saveFinalCover(snapshot: MarketingSnapshot, settings: CoverOverlaySettings | null, io: CoverFileIo = defaultCoverFileIo): Promise<Saved> {
  try {
    const composed = await composeFront(snapshot, settings, io);
    if (!composed.ok) return composed;
    await io.writeBinaryFile(snapshot.projectHandle!, FINAL_COVER_PATH, composed.bytes);
    return { ok: true, path: FINAL_COVER_PATH };
  } catch (error) {
    console.error("[CoverGenerator] Finalization error:", error);
    return { ok: false, error: normalizeCoverError(error, "cover_finalization_error") };
  }
}

async function exportThrough(io: CoverFileIo, name: string, bytes: Uint8Array): Promise<Exported> {
  const path = await io.saveDialog({ defaultPath: name, filters: [{ name: "PNG Image", extensions: ["png"] }] });
  if (!path) return { ok: false, cancelled: true };
  await io.writeAbsoluteBinary(path, bytes);
  return { ok: true, path };
}

export async function exportCoverImage(snapshot: MarketingSnapshot, settings: CoverOverlaySettings | null, io: CoverFileIo = defaultCoverFileIo): Promise<Exported> {
  try {
    const composed = await composeFront(snapshot, settings, io);
    if (!composed.ok) return composed;
    return await exportThrough(io, suggestedFileName(snapshot.projectTitle, "-cover.png"), composed.bytes);
  } catch (error) {
    console.error("[CoverGenerator] Export error:", error);
    return { ok: false, error: normalizeCoverError(error, "cover_export_error") };
  }
}

/** The back cover's compositor options from the stored records. */
export function backCoverOptions(snapshot: MarketingSnapshot, settings: BackCoverOverlaySettings | null, background: BackCoverBackground | null, picture: BackCoverImage | null, io: CoverFileIo) {
  const handle = snapshot.projectHandle!;
  let bgImageUrl: string | null = null;
  const bg = background?.bgImage;
  if (bg?.enabled) {
    if (bg.source === "front-cover") {
      const approved = approvedConceptPath(snapshot);
      if (approved.ok) bgImageUrl = url(io, handle, approved.path);
    } else if (bg.customPath) bgImageUrl = url(io, handle, bg.customPath);
  }
  return {
    ...(settings ?? {}),
    titleText: snapshot.projectTitle || "",
    backgroundType: background?.type ?? "solid",
    backgroundColors: background?.colors?.length ? background.colors : ["#1a1a2e"],
    bgImageUrl,
    bgOverlayColor: bg?.overlayColor ?? "#000000",
    bgOverlayOpacity: bg?.overlayOpacity ?? 0.5,
    ...(picture?.path ? { imagePath: url(io, handle, picture.path), imageX: picture.x, imageY: picture.y, imageSize: picture.size, imageCircle: picture.circle } : {}),
  } as const;
}

export async function exportBackCoverImage(
  snapshot: MarketingSnapshot,
  description: string,
  settings: BackCoverOverlaySettings | null,
  background: BackCoverBackground | null,
  picture: BackCoverImage | null,
  io: CoverFileIo = defaultCoverFileIo,
): Promise<Exported> {
  try {
    if (!snapshot.projectHandle) return failure("no_project", "No project is currently open.");
    const bytes = await compositeBackCover(description || "", snapshot.projectAuthor || "", backCoverOptions(snapshot, settings, background, picture, io), io.env);
    return await exportThrough(io, suggestedFileName(snapshot.projectTitle, "-back-cover.png"), bytes);
  } catch (error) {
    console.error("[CoverGenerator] Back cover export error:", error);
    return { ok: false, error: normalizeCoverError(error, "back_cover_export_error") };
  }
}

export async function saveBackCover(snapshot: MarketingSnapshot, description: string, settings: BackCoverOverlaySettings | null, background: BackCoverBackground | null, io: CoverFileIo = defaultCoverFileIo): Promise<Saved> {
  try {
    if (!snapshot.projectHandle) return failure("no_project", "No project is currently open.");
    const bytes = await compositeBackCover(description || "", snapshot.projectAuthor || "", { ...(settings ?? {}), backgroundType: background?.type ?? "solid", backgroundColors: background?.colors ?? ["#1a1a2e"] }, io.env);
    await io.writeBinaryFile(snapshot.projectHandle, "assets/covers/back-cover.png", bytes);
    return { ok: true, path: "assets/covers/back-cover.png" };
  } catch (error) {
    console.error("[CoverGenerator] Back cover save error:", error);
    return { ok: false, error: normalizeCoverError(error, "back_cover_save_error") };
  }
}

/** The spine's compositor options from the stored records, for a width already computed. */
export function spineOptions(snapshot: MarketingSnapshot, settings: SpineOverlaySettings | null, background: SpineBackground | null, width: number, io: CoverFileIo) {
  const handle = snapshot.projectHandle!;
  const bg = background?.bgImage;
  let cropSourceUrl: string | null = null;
  let bgImageUrl: string | null = null;
  if (bg?.enabled) {
    if (bg.source === "front-cover-crop") {
      const front = frontBaseImage(snapshot);
      if (front.ok) cropSourceUrl = url(io, handle, front.path);
    } else if (bg.customPath) bgImageUrl = url(io, handle, bg.customPath);
  }
  return {
    ...(settings ?? {}),
    width,
    backgroundType: background?.type ?? "solid",
    backgroundColors: background?.colors?.length ? background.colors : ["#1a1a2e"],
    bgImageUrl,
    cropSourceUrl,
    cropX: bg?.cropX ?? 0.5,
    cropY: bg?.cropY ?? 0.5,
    cropZoom: bg?.cropZoom ?? 1,
    bgOverlayColor: bg?.overlayColor ?? "#000000",
    bgOverlayOpacity: bg?.overlayOpacity ?? 0.5,
  } as const;
}

export async function exportSpineImage(
  snapshot: MarketingSnapshot,
  settings: SpineOverlaySettings | null,
  background: SpineBackground | null,
  dimensions: { pageCount?: number | null; width?: number | null },
  io: CoverFileIo = defaultCoverFileIo,
): Promise<Exported> {
  try {
    if (!snapshot.projectHandle) return failure("no_project", "No project is currently open.");
    const { width } = spineWidth(300 * 250, { pageCount: dimensions.pageCount ?? 300, width: dimensions.width ?? null });
    const bytes = await compositeSpine(snapshot.projectTitle || "Untitled", snapshot.projectAuthor || "", spineOptions(snapshot, settings, background, width, io), io.env);
    return await exportThrough(io, suggestedFileName(snapshot.projectTitle, "-spine.png"), bytes);
  } catch (error) {
    console.error("[CoverGenerator] Spine export error:", error);
    return { ok: false, error: normalizeCoverError(error, "spine_export_error") };
  }
}

export const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "webp"] as const;

/** The lower-case extension of the picked file's own name (never of a folder), or null. */
export function imageExtension(path: string): string | null {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  const ext = name.slice(dot + 1).toLowerCase();
  return (IMAGE_EXTENSIONS as readonly string[]).includes(ext) ? ext : null;
}

const UPLOADS = {
  front: ["assets/covers/custom-front-cover.", "custom_front_cover_upload_error"],
  backImage: ["assets/covers/back-cover-image.", "back_cover_image_upload_error"],
  backBg: ["assets/covers/back-cover-bg.", "back_cover_bg_upload_error"],
  spineBg: ["assets/covers/spine-bg.", "spine_bg_upload_error"],
} as const;
export type UploadKind = keyof typeof UPLOADS;

/** Copies a picked picture into the project under the kind's fixed name. */
export async function uploadCoverImage(kind: UploadKind, projectHandle: string | null, pickedPath: string, io: CoverFileIo = defaultCoverFileIo): Promise<Saved> {
  const [base, code] = UPLOADS[kind];
  try {
    if (!projectHandle) return failure("no_project", "No project is currently open.");
    const ext = imageExtension(pickedPath);
    if (!ext) return failure("unsupported_image", "Choose a PNG, JPEG or WebP image.");
    const bytes = await io.readAbsoluteFile(pickedPath);
    await io.writeBinaryFile(projectHandle, `${base}${ext}`, bytes);
    forgetDecodedImages();
    return { ok: true, path: `${base}${ext}` };
  } catch (error) {
    console.error(`[CoverGenerator] Upload error (${kind}):`, error);
    return { ok: false, error: normalizeCoverError(error, code) };
  }
}

export const uploadCustomFrontCoverImage = (handle: string | null, picked: string, io?: CoverFileIo) => uploadCoverImage("front", handle, picked, io);
export const uploadBackCoverImage = (handle: string | null, picked: string, io?: CoverFileIo) => uploadCoverImage("backImage", handle, picked, io);
export const uploadBackCoverBgImage = (handle: string | null, picked: string, io?: CoverFileIo) => uploadCoverImage("backBg", handle, picked, io);
export const uploadSpineBgImage = (handle: string | null, picked: string, io?: CoverFileIo) => uploadCoverImage("spineBg", handle, picked, io);
