// What Undo, Redo, Select All, Copy, Cut and Paste do in the desktop host while no design
// editor is mounted: they act on the focused text field, wherever it is (the canvas frame
// and other same-origin frames included), the clipboard going through the host.

import { toasts } from "../kit/toasts";
import { isTextEntry } from "./keys";
import type { MenuHandlers } from "./actions";

export interface Clipboard {
  writeText(text: string): Promise<void>;
  readText(): Promise<string>;
  /** The whole reading (HTML and images too); without it a paste gets the text alone. */
  read?(): Promise<FieldPaste>;
}

/** What a paste hands a text field. */
export interface FieldPaste {
  text: string | null;
  html: string | null;
  files: File[];
}

/** The focused element, followed into focused frames whose documents this page may reach. */
export function focusedElement(root: Document = document): Element | null {
  let active: Element | null = root.activeElement;
  for (;;) {
    if (active?.tagName !== "IFRAME" && active?.tagName !== "FRAME") return active;
    let inner: Document | null = null;
    try {
      inner = (active as HTMLIFrameElement).contentDocument;
    } catch {
      inner = null;
    }
    if (!inner) return active;
    active = inner.activeElement;
  }
}

/** The focused text field (input, text area or content-editable), nothing when focus is elsewhere. */
export function focusedTextField(root: Document = document): HTMLElement | null {
  const element = focusedElement(root);
  return isTextEntry(element) ? (element as HTMLElement) : null;
}

type Field = HTMLInputElement | HTMLTextAreaElement;

function hasValue(element: HTMLElement): element is Field {
  return element.tagName === "INPUT" || element.tagName === "TEXTAREA";
}

function selectedText(field: HTMLElement): string {
  if (hasValue(field)) {
    try {
      const start = field.selectionStart ?? 0;
      const end = field.selectionEnd ?? start;
      return field.value.slice(start, end);
    } catch {
      // Inputs of some types (number, email) keep no text selection.
      return "";
    }
  }
  return field.ownerDocument.getSelection()?.toString() ?? "";
}

// execCommand is what keeps a typed edit on the field's own undo stack, so Undo takes it back.
function edit(field: HTMLElement, command: string, value?: string): void {
  field.ownerDocument.execCommand(command, false, value);
}

/**
 * Pastes into a field as the browser would: a paste event carrying the text, HTML and files goes to the
 * field first, so its own handlers may take pictures or rich text; unless one of them cancels it, the text
 * is typed in.
 */
export function pasteIntoField(field: HTMLElement, content: FieldPaste): void {
  const win = field.ownerDocument.defaultView ?? window;
  let event: Event | null = null;
  try {
    const transfer = new win.DataTransfer();
    if (content.text) transfer.setData("text/plain", content.text);
    if (content.html) transfer.setData("text/html", content.html);
    for (const file of content.files) transfer.items.add(file);
    event = new win.ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: transfer });
  } catch {
    // A web view without constructible clipboard events still gets the text typed in.
    event = null;
  }
  if (event && !field.dispatchEvent(event)) return;
  if (content.text) edit(field, "insertText", content.text);
}

/** The handlers of the text-field commands, acting on the focused field of `root`. */
export function textFieldActions(clipboard: Clipboard, root: () => Document = () => document): MenuHandlers {
  const withField = (run: (field: HTMLElement) => unknown) => () => {
    const field = focusedTextField(root());
    return field ? run(field) : undefined;
  };
  const failed = (error: unknown) => void toasts.error("Clipboard failed", error);
  const copy = async (field: HTMLElement | null) => {
    const text = field ? selectedText(field) : (root().getSelection()?.toString() ?? "");
    if (text) await clipboard.writeText(text);
    return text;
  };
  return {
    "edit.undo": withField((field) => edit(field, "undo")),
    "edit.redo": withField((field) => edit(field, "redo")),
    "selection.selectAll": withField((field) => {
      if (hasValue(field)) field.select();
      else edit(field, "selectAll");
    }),
    copy: () => copy(focusedTextField(root())).catch(failed),
    cut: () => {
      const field = focusedTextField(root());
      if (!field) return copy(null).catch(failed);
      return copy(field)
        .then((text) => {
          if (text) edit(field, "delete");
        })
        .catch(failed);
    },
    paste: () => {
      const field = focusedTextField(root());
      if (!field) return undefined;
      const reading = clipboard.read ? clipboard.read() : clipboard.readText().then((text): FieldPaste => ({ text, html: null, files: [] }));
      return reading.then((content) => pasteIntoField(field, content)).catch(failed);
    },
  };
}
