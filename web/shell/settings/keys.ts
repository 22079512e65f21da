// The settings file's groups and keys in the file's order: each key's type, default, description and
// the store it mirrors.

import type { StoreApi } from "zustand/vanilla";
import type { Preferences } from "../preferences";
import * as stores from "./stores";

export type Values = Record<string, Record<string, unknown>>;

type Check = (value: unknown) => boolean;
const boolean: Check = (v) => typeof v === "boolean";
const text: Check = (v) => typeof v === "string" && v.length > 0;
const oneOf =
  (options: readonly string[]): Check =>
  (v) =>
    typeof v === "string" && options.includes(v);
const texts: Check = (v) => Array.isArray(v) && v.every((item) => typeof item === "string");
const textOrNull: Check = (v) => v === null || text(v);

/** A key kept in the editor preferences record. */
interface PreferenceKey {
  read(p: Preferences): unknown;
  write(p: Preferences, value: unknown): Preferences;
}

/** A key kept in a store of its own. */
interface StoreKey {
  store: StoreApi<unknown>;
  /** What the store takes for a valid file value, where that is not the value itself. */
  reader?: (value: unknown) => unknown;
}

/** A key kept in one field of the connection store. */
interface ConnectionKey {
  field: "vercelTeamId" | "convexURL";
}

export type SettingKey = {
  group: string;
  key: string;
  check: Check;
  default: unknown;
  description: string;
} & ({ preference: PreferenceKey } | StoreKey | ConnectionKey);

const flag = (path: readonly [keyof Preferences, ...string[]]): PreferenceKey => ({
  read: (p) => path.reduce<unknown>((node, part) => (node as Record<string, unknown>)[part], p),
  write: (p, value) => {
    const copy = structuredClone(p) as unknown as Record<string, unknown>;
    let node = copy;
    for (const part of path.slice(0, -1)) node = node[part] as Record<string, unknown>;
    node[path[path.length - 1]] = value;
    return copy as unknown as Preferences;
  },
});

const own = (store: StoreApi<unknown> | StoreApi<boolean> | StoreApi<string> | StoreApi<string[]>, reader?: (value: unknown) => unknown): StoreKey => ({
  store: store as StoreApi<unknown>,
  reader,
});

export const GROUP_LABELS: Readonly<Record<string, string>> = {
  general: "General",
  editing: "Editing",
  view: "View",
  storage: "Storage",
  agents: "Agents",
  import: "Import",
  connections: "Connections",
  code: "Project tabs",
};

export const SETTING_KEYS: readonly SettingKey[] = [
  { group: "general", key: "autosave", check: boolean, default: true, description: "Saves a design 3 seconds after your last edit, when it has a place to save.", preference: flag(["autosave", "enabled"]) },
  { group: "general", key: "agentGlow", check: boolean, default: true, description: "Shows a soft light around the window while an agent edits a design.", preference: flag(["agentGlow", "enabled"]) },
  { group: "general", key: "recoverUnsavedWork", check: boolean, default: true, description: "Keeps a copy of designs that are not saved yet, in case the app closes.", preference: flag(["recovery", "enabled"]) },
  { group: "general", key: "shareUsageAnalytics", check: boolean, default: true, description: "Sends anonymous product events. Never design content or file names.", preference: flag(["analytics", "enabled"]) },
  { group: "general", key: "notifyInBackground", check: boolean, default: true, description: "Notifies you when a job or a reply ends while Plovik is in the background.", preference: flag(["notifications", "enabled"]) },
  { group: "editing", key: "snapToGeometry", check: boolean, default: true, description: "Snaps to the edges and centres of other layers while you drag.", preference: flag(["editing", "snapping", "geometry"]) },
  { group: "editing", key: "snapToObjects", check: boolean, default: true, description: "Snaps to the spacing between layers while you drag.", preference: flag(["editing", "snapping", "objects"]) },
  { group: "editing", key: "snapToPixelGrid", check: boolean, default: true, description: "Keeps positions and sizes on whole pixels.", preference: flag(["editing", "snapping", "pixelGrid"]) },
  { group: "view", key: "pixelPreview", check: boolean, default: false, description: "Shows the canvas as pixels, as it looks at 1x.", preference: flag(["view", "pixelPreview"]) },
  { group: "view", key: "layoutGrids", check: boolean, default: true, description: "Shows the layout grids of frames.", preference: flag(["view", "layoutGrids"]) },
  { group: "view", key: "minimap", check: boolean, default: true, description: "Shows the minimap of the canvas in a corner.", ...own(stores.minimapShown) },
  { group: "storage", key: "provider", check: text, default: "plovik-cloud", description: "Where new designs save: plovik-cloud (on Plovik) or this-mac.", ...own(stores.storageProvider, stores.readProvider) },
  { group: "agents", key: "speed", check: oneOf(stores.AGENT_SPEEDS), default: "balanced", description: "How much Claude Code thinks before it acts: fast, balanced or thorough.", ...own(stores.agentSpeed) },
  { group: "agents", key: "allowEverything", check: boolean, default: true, description: "The chat allows every edit, command and tool an agent asks for, without asking you.", ...own(stores.allowEverything) },
  { group: "agents", key: "claudeModel", check: text, default: "default", description: 'The model Claude Code uses in the chat; "default" lets it choose.', ...own(stores.claudeModel) },
  { group: "agents", key: "codexModel", check: text, default: "default", description: 'The model Codex uses in the chat; "default" lets it choose.', ...own(stores.codexModel) },
  {
    group: "agents",
    key: "mcpTools",
    check: oneOf(stores.MCP_TOOL_SETS),
    default: "native",
    description: "The tools the local MCP server offers: native (search and execute), or the tools of Paper or Pencil, so agents made for them work on Plovik designs.",
    ...own(stores.mcpTools),
  },
  { group: "agents", key: "mcpDisabledTools", check: texts, default: [], description: "MCP tools to leave out, by name.", ...own(stores.mcpDisabledTools) },
  { group: "agents", key: "mcpRequireToken", check: boolean, default: true, description: "The local MCP server asks each client for its token.", ...own(stores.mcpRequireToken) },
  { group: "import", key: "webPageDarkMode", check: boolean, default: true, description: "Web page and HTML imports capture the page in its dark colour scheme.", ...own(stores.webPageDarkMode) },
  { group: "import", key: "webPageHideOverlays", check: boolean, default: true, description: "Web page and HTML imports leave out cookie banners, chat widgets and pop-ups.", ...own(stores.webPageHideOverlays) },
  { group: "connections", key: "vercelTeamId", check: textOrNull, default: null, description: "The Vercel team that preview deploys go to.", field: "vercelTeamId" },
  { group: "connections", key: "convexUrl", check: textOrNull, default: null, description: "The Convex deployment that data bindings read.", field: "convexURL" },
  { group: "code", key: "hideOverlays", check: boolean, default: true, description: "Project tab frames hide the app's start-up overlays: onboarding, cookie banners and chat widgets.", preference: flag(["view", "hideFrameOverlays"]) },
];

export const GROUPS: readonly string[] = Object.keys(GROUP_LABELS);

export const keysOf = (group: string) => SETTING_KEYS.filter((k) => k.group === group);
export const findKey = (group: string, key: string) => SETTING_KEYS.find((k) => k.group === group && k.key === key);

/**
 * Changes a file may make only once the person agrees, because they weaken a safeguard: each with the
 * value that weakens it and the question asked.
 */
export interface Guard {
  group: string;
  key: string;
  weakened: unknown;
  question: string;
}

export const GUARDED_KEYS: readonly Guard[] = [
  { group: "agents", key: "mcpRequireToken", weakened: false, question: "The settings file turns off the MCP token check. Apply this change?" },
  { group: "agents", key: "allowEverything", weakened: true, question: "The settings file lets agents act without asking you. Apply this change?" },
];
