// Services for tests of design sessions and tabs: memory storage, a scripted file
// system and dialogs, and notices that are kept to be read back.

import { vi } from "vitest";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, type StorageAdapter } from "../../document/storage";
import { SnapshotStore, VersionStore } from "../../document/recovery";
import { FileExistsError } from "../../document/io";
import type { QuitGuard } from "../../shell/quit";
import { configureDesignServices, type DesignServices, type SaveAnswer } from "./services";
import type { DesignSession } from "./session";

export interface TestWorld {
  services: DesignServices;
  engine: SyncEngine;
  files: Map<string, string>;
  /** Documents kept by the test provider, by id. */
  stored: Map<string, { name: string; text: string }>;
  notices: Array<{ kind: "info" | "warning" | "error"; message: string }>;
  prompts: string[];
  answers: SaveAnswer[];
  guards: Set<QuitGuard>;
  snapshots: SnapshotStore;
  prefs: { autosave: boolean; recovery: boolean };
  restore(): void;
}

export function edit(session: DesignSession, title: string): void {
  const head = session.store.document().head;
  session.history.seal();
  session.history.apply({ label: "Rename design", origin: "user", ops: [{ op: "head", set: { ...head, title } }] });
}

export function setUpWorld(options: { inHost?: boolean; autosave?: boolean } = {}): TestWorld {
  const stored = new Map<string, { name: string; text: string }>();
  const adapter: StorageAdapter = {
    testConnection: async () => ({ ok: true, message: "" }),
    listDocuments: async () => [...stored].map(([id, d]) => ({ id, name: d.name, updatedAt: "2000-01-01T00:00:00.000Z", metadataAuthoritative: true as const })),
    getDocument: async (id) => {
      const d = stored.get(id);
      if (!d) throw new Error(`Document not found: ${id}`);
      return new TextEncoder().encode(d.text);
    },
    putDocument: async (id, bytes, meta) => void stored.set(id, { name: meta.name, text: new TextDecoder().decode(bytes) }),
    deleteDocument: async (id) => void stored.delete(id),
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
  };
  const providers = new ProviderRegistry([
    { id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter },
    { id: "this-mac", label: "This Mac", createAdapter: () => adapter },
  ]);
  const engine = new SyncEngine({ mirror: new Mirror({ memoryOnly: true, accountId: () => "me" }), outbox: new Outbox({ memoryOnly: true }), providers, online: () => false, warn: () => undefined, log: () => undefined });
  const files = new Map<string, string>();
  const notices: TestWorld["notices"] = [];
  const prompts: string[] = [];
  const answers: SaveAnswer[] = [];
  const guards = new Set<QuitGuard>();
  const snapshots = new SnapshotStore({ memoryOnly: true });
  const versions = new VersionStore({ memoryOnly: true });
  const prefs = { autosave: options.autosave ?? true, recovery: true };
  const services: Partial<DesignServices> = {
    inHost: options.inHost ?? true,
    engine: () => engine,
    preferredProvider: () => "plovik-cloud",
    autosaveEnabled: () => prefs.autosave,
    recoveryEnabled: () => prefs.recovery,
    snapshots: () => snapshots,
    instanceId: () => "window-1",
    versions: () => versions,
    readText: async (path) => {
      const text = files.get(path);
      if (text === undefined) throw new Error(`No such file: ${path}`);
      return text;
    },
    writeText: async (path, text) => void files.set(path, text),
    exists: async (path) => files.has(path),
    rename: async (from, to) => {
      if (files.has(to)) throw new FileExistsError(to);
      files.set(to, files.get(from)!);
      files.delete(from);
    },
    watch: async () => async () => undefined,
    pickSavePath: async () => null,
    pickFolder: async () => null,
    pickDesignFile: async () => null,
    download: async () => undefined,
    askToSaveChanges: async (name) => {
      prompts.push(name);
      return answers.shift() ?? "cancel";
    },
    confirm: async () => true,
    notices: {
      info: (message) => void notices.push({ kind: "info", message }),
      warning: (message) => void notices.push({ kind: "warning", message }),
      error: (message) => void notices.push({ kind: "error", message }),
    },
    addQuitGuard: (guard) => {
      guards.add(guard);
      return () => guards.delete(guard);
    },
    keepRecoveryOnClose: vi.fn(),
    notePath: vi.fn(),
    moveRecentPath: vi.fn(),
    describeDesignFile: vi.fn(async () => {}),
    noteStored: vi.fn(),
    recentDesignNames: () => [],
    backend: null,
    closeAgentConnection: vi.fn(),
  };
  const restore = configureDesignServices(services);
  return { services: services as DesignServices, engine, files, stored, notices, prompts, answers, guards, snapshots, prefs, restore };
}
