// Storage events that any part of the page can follow, such as the home screen.

export interface StorageEvent {
  providerId: string;
  documentId?: string;
  kind: "changed" | "synced";
}

export type StorageListener = (event: StorageEvent) => void;

export class StorageEvents {
  private readonly listeners = new Set<StorageListener>();

  constructor(private readonly log: (message: string, error: unknown) => void = (m, e) => console.error(m, e)) {}

  subscribe(listener: StorageListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Tells every listener; one that throws is logged and the others still hear of it. */
  emit(event: StorageEvent): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch (e) {
        this.log("[Storage] Workspace event listener failed:", e);
      }
    }
  }
}
