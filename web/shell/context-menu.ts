// Right clicks and navigation keys inside the desktop host: a right click goes to the area of the
// page that registered entries for the clicked element (shown as a native popup menu), to the
// text menu over editable text, or to nothing, and the web view's own menu never shows; keys
// that would make the web view leave the app are stopped.

import { popupMenu, popupTextMenu, type PopupMenuItem } from "./bridge";
import { hasDesktopFacilities, hostPresent, isMac } from "./env";

export interface ContextMenuItem {
  type?: "item";
  label: string;
  run: () => unknown;
  enabled?: boolean;
  /** The native menu's accelerator ("<Primary>c"), for the native popup only. */
  accelerator?: string;
  /** The shortcut as the page's own menu shows it ("Ctrl+C"). */
  shortcut?: string;
  checked?: boolean;
}

export type ContextMenuEntry = { type: "separator" } | ContextMenuItem;

export const isContextMenuItem = (entry: ContextMenuEntry): entry is ContextMenuItem => entry.type !== "separator";

export type MenuEntriesFor = (element: Element) => ContextMenuEntry[];

export type ContextMenuRoute =
  | { kind: "own" }
  | { kind: "none" }
  | { kind: "text" }
  | { kind: "surface"; surface: string; element: Element };

const surfaces = new Map<string, MenuEntriesFor>();

/** Registers what a surface (an element whose `data-context-menu` is `id`) shows; gives its removal. */
export function registerMenuSurface(id: string, entriesFor: MenuEntriesFor): () => void {
  surfaces.set(id, entriesFor);
  return () => {
    if (surfaces.get(id) === entriesFor) surfaces.delete(id);
  };
}

/** The entries of the surface `id` for the clicked element; none for an id nobody registered. */
export function menuEntriesFor(id: string, element: Element): ContextMenuEntry[] {
  const entriesFor = surfaces.get(id);
  return entriesFor ? entriesFor(element) : [];
}

// The canvas frame is a window of its own, so its nodes fail `instanceof` against this window's
// classes: elements are recognised by their node type and tag instead.
function asElement(target: EventTarget | null): Element | null {
  const node = target as Node | null;
  return node && typeof node === "object" && node.nodeType === 1 ? (node as Element) : null;
}

const TEXT_INPUT_TYPES = new Set(["", "text", "search", "email", "url", "tel", "password", "number"]);

/** Content-editable elements, text areas and inputs that take typed text. */
export function isEditableText(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  if ((element as HTMLElement).isContentEditable) return true;
  const tag = element.localName;
  if (tag === "textarea") return true;
  return tag === "input" && TEXT_INPUT_TYPES.has((element.getAttribute("type") ?? "").toLowerCase());
}

function insideSelection(node: Node, selection: Selection | null): boolean {
  if (!selection || selection.isCollapsed) return false;
  for (let i = 0; i < selection.rangeCount; i++) if (selection.getRangeAt(i).intersectsNode(node)) return true;
  return false;
}

/** Where a context-menu event goes. */
export function routeContextMenu(event: MouseEvent, selection: Selection | null): ContextMenuRoute {
  if (event.defaultPrevented) return { kind: "own" };
  const target = asElement(event.target);
  if (!target) return { kind: "none" };
  if (isEditableText(target)) return { kind: "text" };
  const surface = target.closest("[data-context-menu]");
  const id = surface?.getAttribute("data-context-menu");
  if (surface && id) return { kind: "surface", surface: id, element: surface };
  if (insideSelection(target, selection)) return { kind: "text" };
  return { kind: "none" };
}

export interface ContextMenuShows {
  /** Shows the host's text menu; absent where the host has none, and the web view's own then opens. */
  showText?: () => void;
  /** Shows entries as a native popup menu at a point of the top window. */
  showItems: (entries: ContextMenuEntry[], at: { x: number; y: number }) => void;
}

/** Where a point of `win` lies in the top window: a frame's window adds the frame's place. */
function topWindowPoint(win: Window, x: number, y: number): { x: number; y: number } {
  const frame = win.frameElement;
  if (!frame || !win.parent || win.parent === win) return { x, y };
  const box = frame.getBoundingClientRect();
  return topWindowPoint(win.parent, x + box.left, y + box.top);
}

export function handleContextMenu(event: MouseEvent, win: Window, shows: ContextMenuShows): void {
  const route = routeContextMenu(event, win.getSelection());
  if (route.kind === "own") return;
  if (route.kind === "text") {
    if (!shows.showText) return;
    event.preventDefault();
    shows.showText();
    return;
  }
  event.preventDefault();
  if (route.kind === "none") return;
  const entries = menuEntriesFor(route.surface, route.element);
  if (entries.length > 0) shows.showItems(entries, topWindowPoint(win, event.clientX, event.clientY));
}

/** The entries as the native popup takes them. */
export function nativeMenuItems(entries: ContextMenuEntry[]): PopupMenuItem[] {
  return entries.map((entry) =>
    isContextMenuItem(entry)
      ? {
          label: entry.label,
          run: () => void entry.run(),
          ...(entry.enabled !== undefined ? { enabled: entry.enabled } : {}),
          ...(entry.accelerator !== undefined ? { accelerator: entry.accelerator } : {}),
          ...(entry.checked !== undefined ? { checked: entry.checked } : {}),
        }
      : { type: "separator" as const },
  );
}

export const hostMenuShows: ContextMenuShows = {
  // The desktop host builds the text menu itself; the web view's own never opens.
  ...(hasDesktopFacilities ? { showText: () => void popupTextMenu() } : {}),
  showItems: (entries, at) => void popupMenu(nativeMenuItems(entries), at),
};

export function installContextMenuRouting(win: Window, shows: ContextMenuShows = hostMenuShows): () => void {
  const onMenu = (event: MouseEvent) => handleContextMenu(event, win, shows);
  win.addEventListener("contextmenu", onMenu);
  return () => win.removeEventListener("contextmenu", onMenu);
}

export interface NavigationGuardOptions {
  /** The page runs in the desktop host, where the web view also goes back and forward on its own chords. */
  host?: boolean;
  mac?: boolean;
}

function isTypingPlace(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  if ((element as HTMLElement).isContentEditable) return true;
  return element.localName === "input" || element.localName === "textarea" || element.localName === "select";
}

/** Whether a key press outside typing places would make the web view navigate. */
export function isNavigationKey(event: KeyboardEvent, { host = hostPresent, mac = isMac }: NavigationGuardOptions = {}): boolean {
  if (isTypingPlace(event.target)) return false;
  const { key } = event;
  if (key === "BrowserBack" || key === "BrowserForward") return true;
  if (key === "Backspace" && !event.metaKey && !event.ctrlKey && !event.altKey) return true;
  if (!host) return false;
  const arrow = key === "ArrowLeft" || key === "ArrowRight";
  if (mac) return event.metaKey && !event.altKey && (arrow || key === "[" || key === "]");
  return event.altKey && !event.ctrlKey && !event.metaKey && arrow;
}

/** Stops the keys that would navigate the web view away from the app, on `win`. */
export function installNavigationKeyGuard(win: Window, options: NavigationGuardOptions = {}): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (isNavigationKey(event, options)) event.preventDefault();
  };
  win.addEventListener("keydown", onKey, true);
  return () => win.removeEventListener("keydown", onKey, true);
}
