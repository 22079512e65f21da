import { hasDesktopFacilities, hostPresent, isMac } from "./env";
import { popupTextMenu } from "./bridge";
import { isTextEntry } from "./menus/keys";
import { toasts } from "./kit/toasts";
import { notAvailable, service } from "./services";

/** Stops the browser's history navigation by keys outside text fields. */
export function installNavigationKeys(): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (isTextEntry(event.target) || event.target instanceof HTMLSelectElement) return;
    const noMods = !event.metaKey && !event.ctrlKey && !event.altKey;
    if (event.key === "BrowserBack" || event.key === "BrowserForward" || (event.key === "Backspace" && noMods)) {
      event.preventDefault();
      return;
    }
    if (hostPresent) return;
    const arrow = event.key === "ArrowLeft" || event.key === "ArrowRight";
    if (isMac ? event.metaKey && !event.altKey && (arrow || event.key === "[" || event.key === "]") : event.altKey && !event.ctrlKey && !event.metaKey && arrow) {
      event.preventDefault();
    }
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}

const TEXT_INPUT_TYPES = new Set(["", "text", "search", "email", "url", "tel", "password", "number"]);

function isTextSurface(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.getAttribute("type")?.toLowerCase() ?? "");
}

export type ContextMenuProvider = (event: MouseEvent, element: Element) => void;
const contextProviders = new Map<string, ContextMenuProvider>();

/** Registers what a surface (an element with `data-context-menu`) shows on a right click. */
export function provideContextMenu(surface: string, provider: ContextMenuProvider): () => void {
  contextProviders.set(surface, provider);
  return () => {
    if (contextProviders.get(surface) === provider) contextProviders.delete(surface);
  };
}

export function installContextMenuHandler(): () => void {
  const onMenu = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const selection = window.getSelection();
    if (isTextSurface(event.target) || (selection && !selection.isCollapsed && selection.toString() !== "")) {
      if (hasDesktopFacilities) {
        event.preventDefault();
        void popupTextMenu();
      }
      return;
    }
    event.preventDefault();
    const surface = event.target instanceof Element ? event.target.closest("[data-context-menu]") : null;
    const name = surface?.getAttribute("data-context-menu");
    if (surface && name) contextProviders.get(name)?.(event, surface);
  };
  window.addEventListener("contextmenu", onMenu);
  return () => window.removeEventListener("contextmenu", onMenu);
}

/** Accepts files dropped anywhere on the window; surfaces that handle a drop themselves stop it first. */
export function installFileDropTarget(): () => void {
  const hasFiles = (event: DragEvent) => event.dataTransfer?.types.includes("Files") === true;
  const onOver = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
  };
  const onDrop = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    const open = service("openDroppedFiles");
    if (!open) {
      toasts.info("Opening dropped files is not available yet.");
      return;
    }
    Promise.resolve()
      .then(() => open(files))
      .catch((error) => toasts.error("Could not open the dropped files", error));
  };
  window.addEventListener("dragover", onOver);
  window.addEventListener("drop", onDrop);
  return () => {
    window.removeEventListener("dragover", onOver);
    window.removeEventListener("drop", onDrop);
  };
}

export { notAvailable };
