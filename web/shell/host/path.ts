import { invoke } from "./core";

// The host resolves the base folders, which differ by user and desktop.
export type BaseDirectory = "appData" | "appConfig" | "appLocalData" | "appCache" | "home" | "temp" | "download" | "document" | "resource";

export function resolveDirectory(directory: BaseDirectory): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory });
}

export const appDataDir = () => resolveDirectory("appData");
export const appConfigDir = () => resolveDirectory("appConfig");
export const appLocalDataDir = () => resolveDirectory("appLocalData");
export const homeDir = () => resolveDirectory("home");
export const tempDir = () => resolveDirectory("temp");
export const downloadDir = () => resolveDirectory("download");
export const documentDir = () => resolveDirectory("document");

export const sep = "/";

/** Joins path pieces with "/", dropping empty pieces and repeated separators. */
export function join(...parts: string[]): string {
  const kept = parts.filter((p) => p !== "");
  if (kept.length === 0) return ".";
  const absolute = kept[0].startsWith("/");
  const pieces = kept.flatMap((p) => p.split("/")).filter((p) => p !== "");
  const out: string[] = [];
  for (const piece of pieces) {
    if (piece === ".") continue;
    if (piece === ".." && out.length > 0 && out[out.length - 1] !== "..") out.pop();
    else if (piece !== ".." || !absolute) out.push(piece);
  }
  const joined = out.join("/");
  return absolute ? `/${joined}` : joined || ".";
}

export function basename(path: string, ext?: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const base = trimmed.slice(trimmed.lastIndexOf("/") + 1);
  return ext && base.endsWith(ext) && base !== ext ? base.slice(0, -ext.length) : base;
}

export function dirname(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const at = trimmed.lastIndexOf("/");
  if (at < 0) return ".";
  return at === 0 ? "/" : trimmed.slice(0, at);
}

export function extname(path: string): string {
  const base = basename(path);
  const dot = base.lastIndexOf(".");
  return dot <= 0 ? "" : base.slice(dot + 1);
}
