// Home's sidebar: the account menu, the search field, opening a local file, Settings,
// and the form that imports a web page.

import { useEffect, useRef, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import { CircleUser, FolderOpen, Search, Settings } from "lucide-react";
import { isMac } from "../env";
import { Button } from "../kit/button";
import { Icon } from "../kit/icon";
import { toasts } from "../kit/toasts";
import { openSettings } from "../settings";
import { notAvailable, service } from "../services";
import { MenuButton } from "../kit/menu-button";
import { homeSearch } from "./state";

export const SIDEBAR_TEXTS = {
  search: "Search",
  openLocalFile: "Open local file",
  settings: "Settings",
  importField: "Import a web page",
  importButton: "Import",
  badAddress: "Type a web address, for example example.com",
  openFailed: "Could not open the design",
  signIn: "Sign in",
  createAccount: "Create an account",
  manageAccount: "Manage account",
  signedOut: "Signed out",
} as const;

/** The address typed into the import field, made whole; null when it is not a web address. */
export function webAddress(typed: string): string | null {
  const text = typed.trim();
  if (!text || /\s/.test(text)) return null;
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : `https://${text}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return null;
  // A host needs a dot (example.com) unless it is localhost.
  if (!url.hostname.includes(".") && url.hostname !== "localhost") return null;
  return url.href;
}

/** Whether a key press is the search chord: Command+F on a Mac, Control+F elsewhere, without Shift or Option. */
export function isSearchChord(event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">, mac: boolean = isMac): boolean {
  if (event.key.toLowerCase() !== "f" || event.shiftKey || event.altKey) return false;
  return mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

function openLocalFile(): void {
  const open = service("pickAndOpenDesign");
  if (!open) return notAvailable("Opening files");
  open().catch((error) => toasts.error(SIDEBAR_TEXTS.openFailed, error));
}

function AccountMenu() {
  // This build signs in to no account yet, so the menu is the signed-out one.
  return (
    <MenuButton
      align="end"
      label={SIDEBAR_TEXTS.signIn}
      className="h-8 gap-2 rounded-md px-2 text-xs text-neutral-200 hover:bg-neutral-800"
      items={() => [
        { label: SIDEBAR_TEXTS.signedOut, enabled: false, run: () => undefined },
        { type: "separator" },
        { label: SIDEBAR_TEXTS.signIn, run: () => notAvailable("Signing in") },
        { label: SIDEBAR_TEXTS.createAccount, run: () => notAvailable("Accounts") },
        { label: SIDEBAR_TEXTS.manageAccount, run: () => void openSettings("account") },
      ]}
    >
      <Icon icon={CircleUser} />
      {SIDEBAR_TEXTS.signIn}
    </MenuButton>
  );
}

function ImportForm() {
  const [address, setAddress] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const url = webAddress(address);
    if (!url) {
      toasts.error(SIDEBAR_TEXTS.badAddress);
      return;
    }
    notAvailable("Importing web pages");
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-1.5">
      <input
        aria-label={SIDEBAR_TEXTS.importField}
        placeholder={SIDEBAR_TEXTS.importField}
        value={address}
        onChange={(e) => setAddress(e.target.value)}
        className="h-7 rounded-md border border-neutral-800 bg-neutral-950 px-2 text-xs text-neutral-100 outline-none focus:border-sky-600"
      />
      <Button type="submit" size="xs" variant="secondary" disabled={address.trim() === ""}>
        {SIDEBAR_TEXTS.importButton}
      </Button>
    </form>
  );
}

/** The search field: the only part of the sidebar that follows the search text as it is typed. */
function SearchField() {
  const search = useStore(homeSearch);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isSearchChord(event) || !field.current) return;
      event.preventDefault();
      field.current.focus();
      field.current.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  return (
    <label className="flex h-7 items-center gap-1.5 rounded-md border border-neutral-800 bg-neutral-950 px-2 focus-within:border-sky-600">
      <Icon icon={Search} size={12} className="text-neutral-500" />
      <input
        ref={field}
        type="search"
        aria-label={SIDEBAR_TEXTS.search}
        placeholder={SIDEBAR_TEXTS.search}
        value={search}
        onChange={(e) => homeSearch.setState(e.target.value, true)}
        className="min-w-0 flex-1 bg-transparent text-xs text-neutral-100 outline-none"
      />
    </label>
  );
}

export function Sidebar() {
  return (
    <aside className="flex w-56 shrink-0 flex-col gap-3 border-r border-neutral-800 p-3">
      <AccountMenu />
      <SearchField />
      <div className="flex flex-col gap-0.5">
        <Button variant="ghost" size="sm" className="justify-start" onClick={openLocalFile}>
          <Icon icon={FolderOpen} />
          {SIDEBAR_TEXTS.openLocalFile}
        </Button>
        <Button variant="ghost" size="sm" className="justify-start" onClick={() => void openSettings(null)}>
          <Icon icon={Settings} />
          {SIDEBAR_TEXTS.settings}
        </Button>
      </div>
      <div className="mt-auto">
        <ImportForm />
      </div>
    </aside>
  );
}
