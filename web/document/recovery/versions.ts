// Local versions: the last saved states and checkpoints of each design on this
// device, for the versions panel, "Revert to Saved" and restores.

import type { DesignDocument } from "../model";
import type { DocumentStore } from "../store";
import type { History } from "../history";
import { diffOps } from "../diff";
import { adoptIds } from "../merge";
import type { Kv, KvTx, StoreSpec } from "../storage/kv";
import { memoryKv, openIndexedKv, Serial } from "../storage/kv";

export const VERSIONS_DB = "plovik-versions";
const STORES: StoreSpec[] = [{ name: "meta", keyPath: "id", indexes: [{ name: "documentKey", keyPath: "documentKey" }] }, { name: "html" }];
/** Unpinned versions kept per design. */
export const VERSION_LIMIT = 50;

export interface LocalVersion {
  id: string;
  documentKey: string;
  documentName: string;
  /** "save", "restore", "checkpoint" or a caller's own kind. */
  kind: string;
  createdAt: number;
  byteLength: number;
  name?: string;
  pinned?: boolean;
}

export interface DocumentBinding {
  storage?: { providerId: string; documentId: string } | null;
  path?: string | null;
  /** The file name of a browser file handle. */
  handleName?: string | null;
}

/** The key a design's versions are filed under. */
export function documentKey(b: DocumentBinding): string {
  if (b.storage) return `storage:${b.storage.providerId}:${b.storage.documentId}`;
  if (b.path) return `file:${b.path}`;
  if (b.handleName) return `handle:${b.handleName}`;
  return "unsaved";
}

const utf8 = new TextEncoder();

export interface VersionStoreOptions {
  memoryOnly?: boolean;
  warn?: (message: string, error?: unknown) => void;
  now?: () => number;
}

export class VersionStore {
  private kv: Promise<Kv> | undefined;
  private readonly serial = new Serial();
  private counter = 0;
  private readonly listeners = new Set<(revision: number) => void>();

  constructor(private readonly o: VersionStoreOptions = {}) {}

  private open(): Promise<Kv> {
    if (!this.kv) {
      this.kv = this.o.memoryOnly
        ? Promise.resolve(memoryKv(STORES))
        : openIndexedKv({ name: VERSIONS_DB, version: 2, stores: STORES, dropOthers: true }).catch((e) => {
            (this.o.warn ?? ((m, x) => console.warn(m, x)))("[Versions] IndexedDB is not available; local versions last for this session only", e);
            return memoryKv(STORES);
          });
    }
    return this.kv;
  }

  private run<T>(mode: "readonly" | "readwrite", work: (tx: KvTx) => Promise<T>): Promise<T> {
    return this.serial.run(async () => (await this.open()).run(["meta", "html"], mode, work));
  }

  /** Bumped by every change, for panels that list versions. */
  revision(): number {
    return this.counter;
  }

  subscribe(listener: (revision: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private bump(): void {
    this.counter++;
    for (const l of [...this.listeners]) l(this.counter);
  }

  /** Adds a version, then drops the unpinned ones of that design beyond the newest fifty. */
  async add(input: { documentKey: string; documentName: string; kind: string; html: string; name?: string }): Promise<LocalVersion> {
    const version: LocalVersion = {
      id: crypto.randomUUID(),
      documentKey: input.documentKey,
      documentName: input.documentName.trim() || "Untitled",
      kind: input.kind,
      createdAt: this.o.now?.() ?? Date.now(),
      byteLength: utf8.encode(input.html).byteLength,
      ...(input.name !== undefined ? { name: input.name } : {}),
    };
    await this.run("readwrite", async (tx) => {
      await tx.put("meta", version);
      await tx.put("html", input.html, version.id);
      const mine = (await tx.getAll<LocalVersion>("meta")).filter((v) => v.documentKey === input.documentKey && !v.pinned);
      mine.sort((a, b) => b.createdAt - a.createdAt);
      for (const old of mine.slice(VERSION_LIMIT)) {
        await tx.delete("meta", old.id);
        await tx.delete("html", old.id);
      }
    });
    this.bump();
    return version;
  }

  /** A design's versions, newest first. */
  async list(key: string): Promise<LocalVersion[]> {
    const all = await this.run("readonly", (tx) => tx.getAll<LocalVersion>("meta"));
    return all.filter((v) => v.documentKey === key).sort((a, b) => b.createdAt - a.createdAt);
  }

  async read(id: string): Promise<{ version: LocalVersion; html: string } | null> {
    return this.run("readonly", async (tx) => {
      const version = await tx.get<LocalVersion>("meta", id);
      const html = await tx.get<string>("html", id);
      return version && html !== undefined ? { version, html } : null;
    });
  }

  async update(id: string, patch: { name?: string; pinned?: boolean }): Promise<LocalVersion | null> {
    const next = await this.run("readwrite", async (tx) => {
      const old = await tx.get<LocalVersion>("meta", id);
      if (!old) return null;
      const merged = { ...old, ...patch };
      await tx.put("meta", merged);
      return merged;
    });
    if (next) this.bump();
    return next;
  }

  async remove(ids: Iterable<string>): Promise<void> {
    const list = [...ids];
    await this.run("readwrite", async (tx) => {
      for (const id of list) {
        await tx.delete("meta", id);
        await tx.delete("html", id);
      }
    });
    this.bump();
  }
}

/** What keeping and restoring versions need of an open design. */
export interface VersionSession {
  store: DocumentStore;
  history: History;
  documentKey(): string;
  documentName(): string;
  /** The design page of the current document. */
  print(): Promise<string>;
}

/** Keeps a version of the design (the given page text or the printed document); a failure is logged and gives nothing. */
export async function keepVersion(versions: VersionStore, session: VersionSession, kind: string, html?: string, log: (m: string, e: unknown) => void = (m, e) => console.warn(m, e)): Promise<LocalVersion | undefined> {
  try {
    return await versions.add({ documentKey: session.documentKey(), documentName: session.documentName(), kind, html: html ?? (await session.print()) });
  } catch (e) {
    log("[Versions] Could not keep a local version:", e);
    return undefined;
  }
}

/**
 * Turns the open design into a version as one undoable step, after keeping the
 * current state as a version of its own. False when there is nothing to change.
 */
export async function restoreVersion(versions: VersionStore, session: VersionSession, target: DesignDocument, label: string, kind = "restore"): Promise<boolean> {
  const current = session.store.document();
  const ops = diffOps(current, adoptIds(target, current));
  if (ops.length === 0) return false;
  await keepVersion(versions, session, kind);
  session.history.seal();
  session.history.apply({ label, origin: "user", ops });
  session.history.seal();
  return true;
}

export const REVERT_TEXTS = {
  notSaved: "This design is not saved yet, so there is no version to revert to",
  noChanges: "There are no changes after the last save",
  confirmTitle: (name: string) => `Revert “${name}” to the last saved version?`,
  confirmMessage: "You lose the changes you made after the last save. Undo brings them back.",
  confirmButton: "Revert",
  cancelButton: "Cancel",
  noSavedVersion: "This design has no saved version.",
  done: "Reverted to the saved version. Undo brings back your changes",
  failed: "Could not revert the design",
} as const;

export interface RevertHooks {
  /** Whether the design was ever saved somewhere. */
  wasSaved(): boolean;
  /** The saved page, read from its file or cloud copy; null without either. */
  readSaved(): Promise<string | null>;
  parse(html: string): DesignDocument;
  confirm(title: string, message: string, ok: string, cancel: string): Promise<boolean>;
  notify(kind: "info" | "error", message: string): void;
  /** The saved page is now this one. */
  setSavedPage(html: string): void;
  log?: (message: string, error: unknown) => void;
}

/** "Revert to Saved": back to the last saved page, as one step that undo takes back. */
export async function revertToSaved(versions: VersionStore, session: VersionSession, hooks: RevertHooks): Promise<boolean> {
  if (!hooks.wasSaved()) {
    hooks.notify("info", REVERT_TEXTS.notSaved);
    return false;
  }
  if (session.history.isSaved()) {
    hooks.notify("info", REVERT_TEXTS.noChanges);
    return false;
  }
  const name = session.documentName().trim() || "Untitled";
  if (!(await hooks.confirm(REVERT_TEXTS.confirmTitle(name), REVERT_TEXTS.confirmMessage, REVERT_TEXTS.confirmButton, REVERT_TEXTS.cancelButton))) return false;
  try {
    const html = await hooks.readSaved();
    if (html === null) {
      hooks.notify("error", REVERT_TEXTS.noSavedVersion);
      return false;
    }
    await restoreVersion(versions, session, hooks.parse(html), "Revert to Saved");
    hooks.setSavedPage(html);
    session.history.markSaved();
    hooks.notify("info", REVERT_TEXTS.done);
    return true;
  } catch (e) {
    (hooks.log ?? ((m, x) => console.warn(m, x)))("Revert to Saved failed:", e);
    hooks.notify("error", REVERT_TEXTS.failed);
    return false;
  }
}
