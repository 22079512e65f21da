// Copy, cut and paste on the canvas: the page's own clipboard events in a browser, and in
// the desktop host the Edit commands, which reach the page as commands instead of events
// and serve a focused text field first.

import { toasts } from "../../shell/kit/toasts";
import { focusedTextField, textFieldActions } from "../../shell/menus/text-field-actions";
import { clipboardThroughHost } from "../../shell/menus/shell-actions";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { deleteSelection } from "../editor/arrange";
import type { ClipboardInput } from "./candidates";
import { copyTextOfSelection } from "./copy";
import { paste } from "./paste";

export const PASTE_NOTHING_PLACED = "Paste TSX, HTML, SVG, text, an image or Figma layers on the canvas";
export const CLIPBOARD_FAILED = "Clipboard failed";

const EDITABLE_TAGS = new Set(["INPUT", "TEXTAREA", "SELECT"]);

/** Whether a clipboard event belongs to a field rather than to the canvas. */
function inEditableField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== "string") return false;
  return EDITABLE_TAGS.has(el.tagName) || el.isContentEditable === true;
}

/** Whether the canvas leaves clipboard events alone now: text is edited, a preview or a read-only tab shows. */
function canvasIgnores(ctx: TabContext, event: Event): boolean {
  const { editingText, mode, readOnly } = ctx.ui.getState();
  return inEditableField(event.target) || editingText !== null || mode === "preview" || readOnly !== null;
}

const selectionText = (ctx: TabContext) => copyTextOfSelection(ctx.session.store.document(), ctx.ui.getState().selection);

/** Pastes without a point and says so when nothing fitted. */
async function pasteOrSay(ctx: TabContext, input: ClipboardInput): Promise<void> {
  if (!(await paste(ctx, input, null))) toasts.info(PASTE_NOTHING_PLACED);
}

/** Listens to the document's copy, cut and paste events for one design tab. */
export function installClipboardEvents(ctx: TabContext, doc: Document = document): () => void {
  const onCopy = (event: ClipboardEvent) => {
    if (canvasIgnores(ctx, event) || !event.clipboardData) return;
    const text = selectionText(ctx);
    if (!text) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", text);
    if (event.type === "cut") deleteSelection(ctx);
  };
  const onPaste = (event: ClipboardEvent) => {
    if (canvasIgnores(ctx, event)) return;
    event.preventDefault();
    const data = event.clipboardData;
    const input: ClipboardInput = { text: data?.getData("text/plain") ?? "", html: data?.getData("text/html") ?? "", files: [...(data?.files ?? [])] };
    void pasteOrSay(ctx, input).catch((error) => toasts.error(CLIPBOARD_FAILED, error));
  };
  doc.addEventListener("copy", onCopy);
  doc.addEventListener("cut", onCopy);
  doc.addEventListener("paste", onPaste);
  return () => {
    doc.removeEventListener("copy", onCopy);
    doc.removeEventListener("cut", onCopy);
    doc.removeEventListener("paste", onPaste);
  };
}

/** The system clipboard as the desktop host's Edit commands use it. */
export interface HostClipboard {
  writeText(text: string): Promise<void>;
  read(): Promise<{ text: string | null; html: string | null; files: File[] }>;
}

const throughHost: HostClipboard = { writeText: (text) => clipboardThroughHost.writeText(text), read: () => clipboardThroughHost.read!() };

/** The host's Copy and Cut: the focused text field's selection, else the selected layers as TSX. */
export async function hostCopy(ctx: TabContext, cut: boolean, clipboard: HostClipboard = throughHost): Promise<void> {
  if (focusedTextField()) {
    const field = textFieldActions({ ...clipboard, readText: async () => "" });
    await field[cut ? "cut" : "copy"]();
    return;
  }
  const text = selectionText(ctx);
  if (!text) return;
  try {
    await clipboard.writeText(text);
  } catch (error) {
    toasts.error(CLIPBOARD_FAILED, error);
    return;
  }
  if (cut && canEdit(ctx)) deleteSelection(ctx);
}

/** The host's Paste: into the focused text field, else the system clipboard's content onto the canvas. */
export async function hostPaste(ctx: TabContext, clipboard: HostClipboard = throughHost): Promise<void> {
  if (focusedTextField()) {
    await textFieldActions({ ...clipboard, readText: async () => "" }).paste();
    return;
  }
  try {
    const reading = await clipboard.read();
    await pasteOrSay(ctx, { text: reading.text ?? "", html: reading.html ?? "", files: reading.files });
  } catch (error) {
    toasts.error(CLIPBOARD_FAILED, error);
  }
}
