// Renaming a design tab in place: the rename state, starting it (after any open dialog or
// menu has closed when a menu asked), the field, and finishing it.

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { createStore } from "zustand/vanilla";
import { toasts } from "./kit/toasts";
import { notAvailable, service } from "./services";
import { activeTab, tabStore } from "./tabs";

export const RENAME_TEXTS = {
  field: "Design name",
  failed: "Could not rename the design",
} as const;

/** The tab whose name is being edited, or null. */
export const renameState = createStore<{ tabId: string } | null>(() => null);

/** How long a rename asked by a menu waits for open dialogs and menus to close. */
export const RENAME_WAIT_FRAMES = 60;

/** Starts renaming a design tab that can be renamed; says why when it cannot. */
export function renameTab(tabId: string = activeTab().id): boolean {
  const tab = tabStore.getState().tabs.find((t) => t.id === tabId);
  if (!tab || tab.kind !== "design") return false;
  const refusal = service("renameRefusal")?.(tabId) ?? null;
  if (refusal) {
    toasts.info(refusal);
    return false;
  }
  renameState.setState({ tabId }, true);
  return true;
}

/** Ends the rename; with a name, renames the tab's design. */
export async function finishRename(tabId: string, name: string | null): Promise<void> {
  if (renameState.getState()?.tabId === tabId) renameState.setState(null, true);
  if (name === null) return;
  const rename = service("renameTabDesign");
  if (!rename) return notAvailable("Renaming designs");
  try {
    await rename(tabId, name);
  } catch (error) {
    toasts.error(RENAME_TEXTS.failed, error);
  }
}

const somethingOpen = () => document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"]') !== null;

/** A rename asked by a menu: once no dialog or menu is open, or after 60 frames at most. */
export function renameAfterMenus(tabId: string, frame: (run: () => void) => void = (run) => void requestAnimationFrame(run)): void {
  let left = RENAME_WAIT_FRAMES;
  const attempt = () => {
    if (somethingOpen() && left-- > 0) return frame(attempt);
    renameTab(tabId);
  };
  attempt();
}

/** The in-place field: name selected up to its ".html"/".htm" ending; a commit or a cancel happens once. */
export function RenameField({ tabId, name }: { tabId: string; name: string }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  const [invalid, setInvalid] = useState(false);
  useEffect(() => {
    const input = ref.current;
    if (!input) return;
    input.focus();
    const ending = /\.html?$/i.exec(name);
    input.setSelectionRange(0, ending ? ending.index : name.length);
  }, [name]);
  const end = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    const input = ref.current;
    const hadFocus = input !== null && document.activeElement === input;
    void finishRename(tabId, value);
    if (hadFocus) input.closest('[role="presentation"]')?.querySelector<HTMLElement>('[role="tab"]')?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      const value = event.currentTarget.value.trim();
      if (value) end(value);
      else setInvalid(true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      end(null);
    }
  };
  return (
    <input
      ref={ref}
      aria-label={RENAME_TEXTS.field}
      aria-invalid={invalid}
      defaultValue={name}
      onChange={(e) => setInvalid(e.currentTarget.value.trim() === "")}
      onKeyDown={onKeyDown}
      onBlur={(e) => end(e.currentTarget.value.trim() || null)}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      className="h-5 w-40 min-w-0 rounded border border-sky-600 bg-neutral-950 px-1 text-xs text-neutral-100 outline-none aria-[invalid=true]:border-red-500"
    />
  );
}
