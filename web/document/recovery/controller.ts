// Writes a crash-recovery snapshot of one open design while it has unsaved changes.

import type { SnapshotOrigin, SnapshotStore } from "./snapshots";

export interface SnapshotControllerOptions {
  store: SnapshotStore;
  instanceId: string;
  /** The store version the document is at. */
  version: () => number;
  documentName: () => string;
  origin: () => SnapshotOrigin;
  /** Change notifications (the history's); returns the unsubscribe. */
  subscribe: (listener: () => void) => () => void;
  /** The printed design page as UTF-8 bytes. */
  build: () => Promise<Uint8Array> | Uint8Array;
  /** The save status is not dirty. */
  hasNothingUnsaved: () => boolean;
  /** The recovery preference. */
  enabled?: boolean;
  debounceMs?: number;
  snapshotId?: string;
  now?: () => Date;
  onError?: (error: unknown) => void;
}

export class SnapshotController {
  private id: string;
  private instanceId: string;
  private enabled: boolean;
  private stopped = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private lastWritten: number;
  /** The version of the snapshot in the store, or null when there is none. */
  private stored: number | null = null;
  private writing: Promise<void> | null = null;
  private readonly unsubscribe: () => void;

  constructor(private readonly o: SnapshotControllerOptions) {
    this.id = o.snapshotId ?? crypto.randomUUID();
    this.instanceId = o.instanceId;
    this.enabled = o.enabled ?? true;
    this.lastWritten = o.version();
    this.unsubscribe = o.subscribe(() => this.changed());
  }

  getRecoveryId(): string {
    return this.id;
  }

  private changed(): void {
    // A change back to the saved design (an undo, say) leaves nothing to recover: an older snapshot
    // would bring the undone edit back after a crash.
    if (!this.stopped && this.o.hasNothingUnsaved() && (this.stored !== null || this.writing)) {
      void this.removeStored(() => this.o.hasNothingUnsaved()).catch((e) => (this.o.onError ?? ((x) => console.warn("[Recovery] Could not remove a snapshot:", x)))(e));
    }
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.flush();
    }, this.o.debounceMs ?? 3000);
  }

  private wanted(): boolean {
    return !this.stopped && this.enabled && !this.o.hasNothingUnsaved() && this.o.version() !== this.lastWritten;
  }

  /** Writes the snapshot now when one is wanted; writes never overlap. */
  flush(): Promise<void> {
    if (this.writing) return this.writing.then(() => (this.wanted() ? this.flush() : undefined));
    if (!this.wanted()) return Promise.resolve();
    this.writing = (async () => {
      try {
        while (this.wanted()) {
          const version = this.o.version();
          const bytes = await this.o.build();
          const name = this.o.documentName().trim() || "Untitled";
          await this.o.store.write(
            {
              id: this.id,
              documentName: name,
              sceneVersion: version,
              instanceId: this.instanceId,
              origin: this.o.origin(),
              updatedAt: (this.o.now?.() ?? new Date()).toISOString(),
              byteLength: bytes.byteLength,
              formatVersion: 1,
            },
            bytes,
          );
          this.lastWritten = version;
          this.stored = version;
        }
      } catch (e) {
        (this.o.onError ?? ((x) => console.warn("[Recovery] Could not write a snapshot:", x)))(e);
      } finally {
        this.writing = null;
      }
    })();
    return this.writing;
  }

  /** Removes the snapshot once no write runs, when `still` holds then; a later write goes in after the removal. */
  private async removeStored(still: () => boolean = () => true): Promise<void> {
    while (this.writing) await this.writing;
    if (!still()) return;
    this.stored = null;
    await this.o.store.remove(this.id);
  }

  /** Turning recovery off removes the snapshot; turning it on counts the current version as written. */
  async setEnabled(on: boolean): Promise<void> {
    if (on === this.enabled) return;
    this.enabled = on;
    if (on) this.lastWritten = this.o.version();
    else await this.removeStored();
  }

  /** A save recorded this version: it counts as written, and an older snapshot goes. */
  async markProtectedVersion(version: number): Promise<void> {
    this.lastWritten = version;
    await this.removeStored(() => this.stored === null || this.stored <= version);
  }

  /** Continues an offered snapshot under its id, stamped with this window. */
  async adoptRecoverySnapshot(id: string, version: number): Promise<void> {
    if (id === this.id) return;
    // The id changes before anything is awaited: a write that starts meanwhile goes under the adopted id,
    // never under the old one, where it would stay behind and be offered a second time after a crash.
    const previous = this.id;
    this.id = id;
    this.lastWritten = version;
    while (this.writing) await this.writing;
    this.stored = null;
    await this.o.store.remove(previous);
    const offered = await this.o.store.read(id);
    if (offered) {
      await this.o.store.write({ ...offered.meta, instanceId: this.instanceId, sceneVersion: version }, offered.bytes);
      this.stored = version;
      // Undone while it was being taken over: the saved design is all there is.
      if (this.o.hasNothingUnsaved()) await this.removeStored(() => this.o.hasNothingUnsaved());
    }
  }

  async discardRecovery(): Promise<void> {
    await this.removeStored();
  }

  disposeRecovery(): void {
    this.stopped = true;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    this.unsubscribe();
  }
}
