// The page the crash-recovery browser test loads: one window of the app as far as
// recovery goes, with its instance lock, its snapshot store and the offers at start.

import { recoveryOffers, SnapshotStore, WindowInstance } from "../index";

const instance = new WindowInstance();
instance.hold();
instance.watchPageHide();
const store = new SnapshotStore();
const utf8 = new TextEncoder();

declare global {
  interface Window {
    recovery: {
      instanceId: string;
      writeSnapshot(id: string, page: string, path: string): Promise<void>;
      offers(saved: Record<string, string>): Promise<{ id: string; name: string }[]>;
      snapshotText(id: string): Promise<string | null>;
      snapshotIds(): Promise<string[]>;
      backend(): Promise<string>;
    };
  }
}

window.recovery = {
  instanceId: instance.id,
  writeSnapshot: (id, page, path) =>
    store.write(
      { id, documentName: id, sceneVersion: 1, instanceId: instance.id, origin: { storage: null, path }, updatedAt: new Date().toISOString(), byteLength: 0, formatVersion: 1 },
      utf8.encode(page),
    ),
  offers: async (saved) => (await recoveryOffers({ store, instance, readSaved: async (origin) => (origin.path ? (saved[origin.path] ?? null) : null) })).map((o) => ({ id: o.id, name: o.name })),
  snapshotText: async (id) => {
    const s = await store.read(id);
    return s ? new TextDecoder().decode(s.bytes) : null;
  },
  snapshotIds: async () => (await store.list()).map((m) => m.id),
  backend: () => store.backendKind(),
};
document.title = "ready";
