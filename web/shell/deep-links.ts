import { checkDesignAddress } from "../document/io/address";
import { quoteInput } from "./kit/quote";
import { isOpenedKind } from "./opened-kinds";
import { placeFromLink } from "./places";
import type { Place } from "./services";

export const SETTINGS_SECTIONS = ["about", "general", "keys", "ai", "usage", "media", "storage", "devices", "flags", "partners", "account"] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export const EXPORT_FORMATS = ["png", "jpg", "webp", "pdf"] as const;
export type ExportFormat = (typeof EXPORT_FORMATS)[number];

export type LinkAction =
  | { kind: "new" }
  | { kind: "update" }
  | { kind: "go"; place: Place }
  | { kind: "open-cloud"; fileId: string }
  | { kind: "open-path"; path: string; name: string }
  | { kind: "open-address"; url: string }
  // An address on this computer or a private network: a link from outside must not reach it.
  | { kind: "refused"; message: string }
  | { kind: "project"; path: string; mac?: string; share?: string; sub?: string; trace?: string }
  | { kind: "export"; frame: string; format: ExportFormat; scale: 1 | 2 | 3 };

const SETTINGS_LINK = /^plovik:\/\/settings(?:\/([a-z]+))?\/?$/;

/** The Settings section a settings link asks for, or null when the text is not a settings link. */
export function parseSettingsLink(text: string): SettingsSection | null {
  const match = SETTINGS_LINK.exec(text);
  if (!match) return null;
  const name = match[1];
  if (name === "remote" || name === "connections") return "devices";
  return (SETTINGS_SECTIONS as readonly string[]).includes(name ?? "") ? (name as SettingsSection) : "general";
}

/** The target of a go link ("plovik://go/…", "plovik:go/…", or a shared web address of one). */
export const parseGoTarget: (text: string) => Place | null = placeFromLink;

function value(params: URLSearchParams, key: string): string | undefined {
  const v = params.get(key)?.trim();
  return v ? v : undefined;
}

/** Cloud file ids are letters, digits, "_" and "-", as in "go/design/…" links. */
const FILE_ID = /^[A-Za-z0-9_-]+$/;

/** The most links one drain performs; a page handed thousands at once would otherwise freeze. */
export const MAX_LINKS = 20;

/** Why a path from a link is not opened, checked before anything touches the disk; null when it may be. */
export function linkPathRefusal(path: string): string | null {
  if (path.includes("\0")) return LINK_TEXTS.pathRefused(path, LINK_TEXTS.zeroByte);
  if (!path.startsWith("/")) return LINK_TEXTS.pathRefused(path, LINK_TEXTS.notAbsolute);
  if (!isOpenedKind(path)) return LINK_TEXTS.pathRefused(path, LINK_TEXTS.notOpenedKind);
  return null;
}

function designName(path: string): string {
  const file = path.split("/").pop() ?? path;
  return file.replace(/\.html?$/i, "");
}

/** What one `plovik:` link asks for, or null when it is to be ignored. Settings links are matched apart. */
export function parseLink(text: string): LinkAction | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== "plovik:") return null;
  const name = url.host !== "" ? url.host : url.pathname.replace(/^\/+|\/+$/g, "");
  const q = url.searchParams;
  if (name === "go" || name.startsWith("go/")) {
    const place = parseGoTarget(text);
    return place ? { kind: "go", place } : null;
  }
  switch (name) {
    case "new":
      return { kind: "new" };
    case "update":
      return { kind: "update" };
    case "open": {
      if (q.has("file")) {
        const fileId = value(q, "file");
        return fileId && FILE_ID.test(fileId) ? { kind: "open-cloud", fileId } : null;
      }
      if (q.has("path")) {
        const path = value(q, "path");
        if (!path) return null;
        const refusal = linkPathRefusal(path);
        return refusal ? { kind: "refused", message: refusal } : { kind: "open-path", path, name: designName(path) };
      }
      if (q.has("src")) {
        const src = value(q, "src");
        if (!src) return null;
        const checked = checkDesignAddress(src);
        return checked.ok ? { kind: "open-address", url: checked.url.href } : { kind: "refused", message: checked.message };
      }
      return null;
    }
    case "project": {
      const path = value(q, "path");
      if (!path) return null;
      const action: LinkAction = { kind: "project", path };
      for (const key of ["mac", "share", "sub", "trace"] as const) {
        const v = value(q, key);
        if (v !== undefined) action[key] = v;
      }
      return action;
    }
    case "export": {
      const frame = value(q, "frame");
      if (!frame) return null;
      const format = q.has("format") ? q.get("format") : "png";
      if (!(EXPORT_FORMATS as readonly (string | null)[]).includes(format)) return null;
      const scaleText = q.has("scale") ? q.get("scale") : "1";
      if (scaleText !== "1" && scaleText !== "2" && scaleText !== "3") return null;
      return { kind: "export", frame, format: format as ExportFormat, scale: Number(scaleText) as 1 | 2 | 3 };
    }
    default:
      return null;
  }
}

/**
 * One drain's links: the Settings section of the last settings link, and each distinct link's action in
 * order, of the first `MAX_LINKS` distinct links; `dropped` counts the distinct links left out.
 */
export function planLinks(links: readonly string[]): { settings: SettingsSection | null; actions: LinkAction[]; dropped: number } {
  const distinct = [...new Set(links)];
  const kept = distinct.slice(0, MAX_LINKS);
  let settings: SettingsSection | null = null;
  const actions: LinkAction[] = [];
  for (const link of kept) {
    const section = parseSettingsLink(link);
    if (section) settings = section;
  }
  for (const link of kept) {
    if (parseSettingsLink(link)) continue;
    const action = parseLink(link);
    if (action) actions.push(action);
  }
  return { settings, actions, dropped: distinct.length - kept.length };
}

export const LINK_TEXTS = {
  projectQuestion: (path: string) => `Open the project “${quoteInput(path)}”? A link asked for it, and opening it may run the code in that folder.`,
  tooMany: (dropped: number) => `Plovik opened the first ${MAX_LINKS} links it was given and left out ${dropped} more.`,
  pathRefused: (path: string, reason: string) => `Plovik cannot open “${quoteInput(path)}”: ${reason}`,
  zeroByte: "a path cannot hold a zero byte.",
  notAbsolute: "a link must give the file’s full path.",
  notOpenedKind: "it is not a design or a file Plovik imports.",
  missing: "there is no such file.",
  notAFile: "it is not a file.",
  tooLarge: (path: string) => `${quoteInput(path.split("/").filter(Boolean).at(-1) ?? path)} is larger than Plovik opens.`,
  projectFailed: "Could not open the project",
  exportNeedsDesign: "Open a design to export a frame from it",
  exportFailed: "Could not export the frame",
} as const;

/** What performing links needs from the rest of the app. */
export interface LinkPerformers {
  openSettings(section: SettingsSection): unknown;
  newDesign(): unknown;
  checkUpdate(): unknown;
  openPlace(place: Place): unknown;
  openCloudDesign(fileId: string): unknown;
  openFile(file: { path: string; name: string }): unknown;
  openAddress(url: string): unknown;
  openProject(project: Extract<LinkAction, { kind: "project" }>): unknown;
  hasOpenDesign(): boolean;
  exportFrame(request: { frame: string; format: ExportFormat; scale: 1 | 2 | 3 }): unknown;
  confirm(question: string): Promise<boolean>;
  error(message: string, cause?: unknown): void;
  warn(message: string): void;
  /** A link whose action failed in a way its performer did not report; the next links still run. */
  failed(action: LinkAction | { kind: "settings"; section: SettingsSection }, cause: unknown): void;
}

async function perform(action: LinkAction, run: LinkPerformers): Promise<void> {
  switch (action.kind) {
    case "new":
      return void (await run.newDesign());
    case "update":
      return void (await run.checkUpdate());
    case "go":
      return void (await run.openPlace(action.place));
    case "open-cloud":
      return void (await run.openCloudDesign(action.fileId));
    case "open-path":
      return void (await run.openFile({ path: action.path, name: action.name }));
    case "open-address":
      return void (await run.openAddress(action.url));
    case "refused":
      return run.error(action.message);
    case "project": {
      // A link from anywhere may name a folder whose code opening it would run: the user decides.
      if (!(await run.confirm(LINK_TEXTS.projectQuestion(action.path)))) return;
      try {
        await run.openProject(action);
      } catch (error) {
        run.error(LINK_TEXTS.projectFailed, error);
      }
      return;
    }
    case "export": {
      if (!run.hasOpenDesign()) return run.error(LINK_TEXTS.exportNeedsDesign);
      try {
        await run.exportFrame({ frame: action.frame, format: action.format, scale: action.scale });
      } catch (error) {
        run.error(LINK_TEXTS.exportFailed, error);
      }
      return;
    }
  }
}

/** Performs one drain's links, one after another; a failing link does not stop the ones after it. */
export async function performLinks(links: readonly string[], run: LinkPerformers): Promise<void> {
  const { settings, actions, dropped } = planLinks(links);
  if (dropped > 0) run.warn(LINK_TEXTS.tooMany(dropped));
  if (settings) {
    try {
      await run.openSettings(settings);
    } catch (error) {
      run.failed({ kind: "settings", section: settings }, error);
    }
  }
  for (const action of actions) {
    try {
      await perform(action, run);
    } catch (error) {
      run.failed(action, error);
    }
  }
}
