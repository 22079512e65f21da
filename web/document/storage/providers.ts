// Storage providers by id, the adapter each one offers, and the one the user prefers.

export interface TransferProgress {
  transferredBytes: number;
  totalBytes: number;
}

export interface ListedDocument {
  id: string;
  name: string;
  updatedAt: string;
  metadataAuthoritative: true;
}

/** What the sync engine and the opener need of a place that keeps designs. */
export interface StorageAdapter {
  testConnection(): Promise<{ ok: boolean; message: string; testedAt?: string }>;
  listDocuments(): Promise<ListedDocument[]>;
  getDocument(id: string, progress?: (p: TransferProgress) => void): Promise<Uint8Array>;
  putDocument(id: string, bytes: Uint8Array, meta: { name: string; updatedAt: string }, progress?: (p: TransferProgress) => void): Promise<void>;
  deleteDocument(id: string): Promise<void>;
  renameDocument?(id: string, name: string): Promise<void>;
  archiveDocument?(id: string, archived: boolean): Promise<void>;
  putThumbnail?(id: string, bytes: Uint8Array, version?: number): Promise<void>;
  getUsage(): Promise<{ bytesUsed: number; objectCount: number; documentCount: number }>;
}

export interface StorageProvider {
  id: string;
  label: string;
  createAdapter(): StorageAdapter;
}

/** Why a storage call failed, so that retrying can be decided by kind rather than by wording. */
export type StorageErrorKind = "signed-out" | "unauthorized" | "forbidden" | "access-denied" | "invalid-key" | "not-configured" | "network" | "server" | "other";

export class StorageError extends Error {
  override readonly name = "StorageError";
  readonly kind: StorageErrorKind;
  /** The HTTP status of the answer, when there was one. */
  readonly status?: number;

  constructor(message: string, options: { kind?: StorageErrorKind; status?: number } = {}) {
    super(message);
    this.status = options.status;
    this.kind = options.kind ?? (options.status === 401 ? "unauthorized" : options.status === 403 ? "forbidden" : options.status !== undefined && options.status >= 500 ? "server" : "other");
  }
}

/** Failures that no retry can mend: the answer refused the account or the provider is not set up. */
const FINAL_KINDS: ReadonlySet<StorageErrorKind> = new Set(["signed-out", "unauthorized", "forbidden", "access-denied", "invalid-key", "not-configured"]);

export function isFinalStorageError(error: unknown): boolean {
  if (!(error instanceof StorageError)) return false;
  return error.status === 401 || error.status === 403 || FINAL_KINDS.has(error.kind);
}

/** An adapter for a provider that cannot be reached yet: every call says why in a sentence. */
export function unavailableAdapter(message: string): StorageAdapter {
  const fail = async (): Promise<never> => {
    throw new StorageError(message, { kind: "signed-out" });
  };
  return {
    testConnection: async () => ({ ok: false, message }),
    listDocuments: fail,
    getDocument: fail,
    putDocument: fail,
    deleteDocument: fail,
    getUsage: fail,
  };
}

export const CLOUD_PROVIDER = "plovik-cloud";
export const MAC_PROVIDER = "this-mac";
export const PROVIDER_PREFERENCE_KEY = "plovik:storage:provider";

export class ProviderRegistry {
  private readonly providers = new Map<string, StorageProvider>();
  private readonly adapters = new Map<string, StorageAdapter>();

  constructor(providers: StorageProvider[] = []) {
    for (const p of providers) this.register(p);
  }

  register(provider: StorageProvider): void {
    if (this.providers.has(provider.id)) throw new Error("Storage provider IDs must be unique");
    this.providers.set(provider.id, provider);
  }

  get(id: string): StorageProvider {
    const p = this.providers.get(id);
    if (!p) throw new Error(`Unknown storage provider: ${id}`);
    return p;
  }

  has(id: string): boolean {
    return this.providers.has(id);
  }

  list(): StorageProvider[] {
    return [...this.providers.values()];
  }

  /** The provider's adapter, made once. */
  adapter(id: string): StorageAdapter {
    let a = this.adapters.get(id);
    if (!a) this.adapters.set(id, (a = this.get(id).createAdapter()));
    return a;
  }

  /** Forgets the adapters, as after the account changed. */
  reset(): void {
    this.adapters.clear();
  }
}

/** The two providers every build knows; their backends need a signed-in account. */
export function builtInProviders(): StorageProvider[] {
  return [
    { id: CLOUD_PROVIDER, label: "Plovik", createAdapter: () => unavailableAdapter("Sign in to Plovik to sync designs") },
    { id: MAC_PROVIDER, label: "This Mac", createAdapter: () => unavailableAdapter("Sign in to Plovik to reach your Macs") },
  ];
}

type Prefs = Pick<Storage, "getItem" | "setItem">;
const defaultPrefs = (): Prefs | undefined => (typeof localStorage === "undefined" ? undefined : localStorage);

/** The provider new designs go to; a missing or unknown value means the cloud. */
export function preferredProvider(registry: ProviderRegistry, prefs: Prefs | undefined = defaultPrefs()): string {
  let value: string | null = null;
  try {
    value = prefs?.getItem(PROVIDER_PREFERENCE_KEY) ?? null;
  } catch {
    value = null;
  }
  return value !== null && registry.has(value) ? value : CLOUD_PROVIDER;
}

export function setPreferredProvider(registry: ProviderRegistry, id: string, prefs: Prefs | undefined = defaultPrefs()): void {
  registry.get(id);
  prefs?.setItem(PROVIDER_PREFERENCE_KEY, id);
}
