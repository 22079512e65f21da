// In the desktop host the menu's undo, redo and select all reach the page as commands, not
// as keys, so a focused text field would never see them: they are offered to it first.

const NOT_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "range", "color", "file", "submit", "reset", "image"]);

/** The focused element, followed into the canvas frame and other frames of this origin. */
export function focusedElement(doc: Document = document): Element | null {
  let el: Element | null = doc.activeElement;
  while (el && el.tagName === "IFRAME") {
    let inner: Document | null = null;
    try {
      inner = (el as HTMLIFrameElement).contentDocument;
    } catch {
      inner = null;
    }
    if (!inner?.activeElement || inner.activeElement === inner.body) break;
    el = inner.activeElement;
  }
  return el;
}

// Tag names, not classes: an element of another frame is not an instance of this window's classes.
function isTextField(el: Element | null): el is HTMLElement {
  if (!el) return false;
  if ((el as HTMLElement).isContentEditable || el.tagName === "TEXTAREA") return true;
  return el.tagName === "INPUT" && !NOT_TEXT_INPUTS.has((el as HTMLInputElement).type);
}

/** Undoes, redoes or selects all in the focused text field; false when no text field has the focus. */
export function runInFocusedTextField(command: "undo" | "redo" | "selectAll", doc: Document = document): boolean {
  const el = focusedElement(doc);
  if (!isTextField(el)) return false;
  if (command === "selectAll" && (el.tagName === "INPUT" || el.tagName === "TEXTAREA")) (el as HTMLInputElement).select();
  else el.ownerDocument.execCommand(command);
  return true;
}
