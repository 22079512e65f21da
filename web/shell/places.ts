// The places of the app: named destinations that links, the command palette and agents use, the
// link form that reaches each, and reading a place back from text or a link.

import { webAppAddress } from "./env";
import type { Place } from "./services";

export interface CatalogPlace {
  id: string;
  title: string;
  /** The menu path shown to the user. */
  where: string;
  summary: string;
  /** Search words, separated by blanks. */
  words: string;
}

function place(id: string, title: string, where: string, summary: string, words: string): CatalogPlace {
  return Object.freeze({ id, title, where, summary, words });
}

export const PLACES: readonly CatalogPlace[] = Object.freeze([
  place("home", "Home", "Go > Home", "Recent designs, templates, designs on This Mac and local files.", "files recents designs list start dashboard"),
  place("new", "New design", "File > New", "Makes a new empty design and opens it.", "create blank canvas start design"),
  place("open", "Open a design", "File > Open…", "Opens a Plovik .html design from this device.", "open file html local device"),
  place(
    "code/open",
    "Open a code project",
    "File > Open Project…",
    'Open a Next.js, Vite, TanStack Start or Expo project folder on the canvas. An agent needs no open tab: execute({ project: "<path>", input: "return await Screens()" }).',
    "code project folder repo repository next vite expo tanstack screens routes open",
  ),
  place("templates", "Templates", "Home > Templates", "Template designs to start from, and your own templates.", "template starter landing pricing dashboard slides"),
  place("this-mac", "Designs on This Mac", "Settings > Devices & Connections", "Designs in the folders a paired Mac shares.", "folder folders shared files local computer"),
  place("get-started", "Get Started", "Help > Get Started…", "The first-run guide: what you make, connect your agent, start a design.", "onboarding welcome guide tour first run connect agent"),
  place("logos", "Logo Generation", "File > Logo Generation", "Logos from Codex on a Mac: rounds of a 4 × 4 grid, saved and traced to vectors.", "logo generation brand mark icon codex trace svg vector potrace"),
  place("cli-design", "CLI Design", "File > CLI Design", "ASCII text in a FIGlet font for a command line tool, as text, code or a frame.", "cli ascii figlet terminal banner text art command line"),
  place("shortcuts", "Keyboard Shortcuts", "Help > Keyboard Shortcuts", "Every keyboard shortcut, with a search field.", "keys keyboard hotkeys shortcut cheat sheet"),
  place("import/file", "Import a file", "File > Import…", "Imports a .fig, .pen, SVG or image file into a design.", "import figma fig pen pencil svg image file upload convert"),
  place("import/web", "Import a web page", "File > Import Web Page…", "Captures a web page by its address as editable layers.", "import web page website url capture site html"),
  place("import/simulator", "Import an iOS Simulator screen", "File > Import iOS Simulator Screen…", "Captures the screen of a running iOS Simulator as a design.", "import simulator ios iphone xcode screen capture"),
  place("import/library", "Import a component library", "File > Import Component Library…", "Imports the components of a library into the design.", "import library components design system shadcn"),
  place("import/schema", "Import a database schema", "File > Import Database Schema…", "Imports a database schema as a diagram.", "import database schema tables convex prisma sql diagram"),
  place("settings/general", "Settings: General", "Settings > General", "Recover unsaved work, usage analytics and notifications.", "settings preferences options general analytics recovery notifications"),
  place("settings/account", "Settings: Account", "Settings > Account", "Who is signed in, sign in, sign out, password and plan.", "settings account profile sign in sign out login logout password username plan pro"),
  place("settings/storage", "Settings: Storage", "Settings > Storage", "Where new designs are saved.", "settings storage save location cloud local"),
  place("settings/remote", "Settings: Devices & Connections (this Mac)", "Settings > Devices & Connections", "Pair this Mac, share folders and see your devices.", "settings remote pair pairing paired mac daemon device devices background phone"),
  place("settings/agents", "Settings: Agents", "Settings > Agents", "Connect Claude Code, Codex and other agents to Plovik, and the MCP tools.", "settings agents ai claude codex cursor mcp connect agent tools"),
  place(
    "settings/connections",
    "Settings: Devices & Connections (apps)",
    "Settings > Devices & Connections",
    "Apps that can use your account (OAuth grants and API keys, with Revoke), and Vercel, GitHub and Convex with your own token.",
    "settings connections integrations connected apps oauth api key keys revoke access claude chatgpt vercel github convex token deploy",
  ),
  place("settings/flagged-chats", "Settings: Flagged chats", "Settings > Flagged chats", "Chats you flagged for review.", "settings flagged chats flag report feedback"),
  place("settings/partners", "Settings: Partners", "Settings > Partners", "The partner dashboard: your referral link, referrals and payouts.", "settings partners referral affiliate creator payouts"),
  place("settings/about", "Settings: About", "Settings > About", "The version of Plovik and what is new.", "settings about version changelog whats new release"),
  place(
    "settings/file",
    "Settings file",
    "Settings > General > Open Settings File",
    "Opens ~/.plovik/settings.json, the file with every preference, in the default app for JSON. Mac app only; on the web it opens Settings.",
    "settings file json edit preferences config configuration dotfile text",
  ),
  place(
    "install-cli",
    "Install the command line tool",
    "Help > Install Command Line Tool…",
    "Puts the plovik command in /usr/local/bin. Mac app only; on the web it opens Settings.",
    "cli command line tool terminal shell install plovik command path",
  ),
  place("sign-in", "Sign in", "Settings > Account > Sign in", "The sign-in form.", "sign in login log in account"),
  place("sign-up", "Make an account", "Settings > Account > Create an account", "The form that makes a new account.", "sign up signup register create account new account"),
]);

/** Other names a link may use for a place; accepted when reading, never produced. */
export const PLACE_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  settings: "settings/general",
  account: "settings/account",
  "keyboard-shortcuts": "shortcuts",
  onboarding: "get-started",
  import: "import/file",
  "settings/ai": "settings/agents",
  "settings/apps": "settings/connections",
  "settings/connected-apps": "settings/connections",
  "settings/integrations": "settings/connections",
  "settings/flags": "settings/flagged-chats",
});

/** The sentence that goes with place links handed to a person. */
export const PLACE_ADVICE =
  "On a Mac, give the mac link (plovik://…) first: it opens the Plovik app. On iPhone or iPad, give the ios link. Give the web link only when the person does not have the Plovik app.";

const byId = new Map(PLACES.map((p) => [p.id, p]));

export function isPlace(id: string): boolean {
  return byId.has(id);
}

export function catalogPlace(id: string): CatalogPlace | null {
  return byId.get(id) ?? null;
}

/** A go target: "design/" or "f/" with a cloud file id, or a place of the catalogue by id or alias. */
export function parsePlace(text: string): Place | null {
  const trimmed = text.trim().replace(/^\/+|\/+$/g, "");
  const design = /^(?:design|f)\/(.*)$/i.exec(trimmed);
  if (design) return /^[A-Za-z0-9_-]+$/.test(design[1]) ? { kind: "design", fileId: design[1] } : null;
  const lower = trimmed.toLowerCase();
  const id = isPlace(lower) ? lower : Object.hasOwn(PLACE_ALIASES, lower) ? PLACE_ALIASES[lower] : null;
  return id ? { kind: "catalog", id } : null;
}

/** The place a `plovik://go/…` or web `/go/…` link names; null for any other link. */
export function placeFromLink(link: string): Place | null {
  let rest = link.trim();
  const scheme = /^plovik:(?:\/\/)?/i.exec(rest) ?? /^https?:\/\/[^/?#]*/i.exec(rest);
  if (scheme) rest = rest.slice(scheme[0].length);
  rest = rest.split(/[?#]/, 1)[0];
  const parts = rest.split("/").filter((part) => part !== "");
  if (parts[0] !== "go") return null;
  return parsePlace(parts.slice(1).join("/"));
}

export interface PlaceLinks {
  mac: string;
  ios: string;
  web: string;
}

export function unknownPlaceMessage(text: string): string {
  return `Unknown place "${text}". Places: ${PLACES.map((p) => p.id).join(", ")}, design/<file id>`;
}

/** The links to a place, for the Mac app, iPhone and iPad, and the web app; throws for an unknown place. */
export function placeLinks(target: Place | string, web: string = webAppAddress): PlaceLinks {
  const resolved = typeof target === "string" ? parsePlace(target) : target;
  if (!resolved || (resolved.kind === "catalog" && !isPlace(resolved.id))) {
    throw new Error(unknownPlaceMessage(typeof target === "string" ? target : resolved?.kind === "catalog" ? resolved.id : ""));
  }
  const path = resolved.kind === "design" ? `design/${resolved.fileId}` : resolved.id;
  const app = `plovik://go/${path}`;
  return { mac: app, ios: app, web: `${web.replace(/\/+$/, "")}/go/${path}` };
}
