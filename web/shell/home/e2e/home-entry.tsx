// What the browser test and the benchmark of Home drive: the Home screen over a storage
// provider that lists a given number of designs, with a given number of local files.
import "../../index.css";
import { createRoot } from "react-dom/client";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, type StorageAdapter } from "../../../document/storage";
import { provideShellServices, type RecentDesign } from "../../services";
import { HomeScreen } from "../home-screen";
import { homeListing, refreshListing } from "../listing";
import { listingDeps } from "../home-screen";
import { homeSearch } from "../state";
import { Toaster } from "../../kit/toaster";
import { writeDesign } from "../../../document/page";
import { cleanDocument } from "../../../document/page/fixtures";
import { drawThumbnail } from "../../../render/thumbnail";

const DAY = 86_400_000;

// While held, the provider's listing waits until it is let go: the benchmark times from its answer.
let held: Promise<void> | null = null;

/** The browser's own database, as the app keeps its mirror, counting its reads of the whole listing and timing the last. */
class CountedMirror extends Mirror {
  reads = 0;
  lastReadMs = 0;
  override async listMetas(includeTombstoned = false) {
    const t0 = performance.now();
    const rows = await super.listMetas(includeTombstoned);
    this.lastReadMs = performance.now() - t0;
    this.reads++;
    return rows;
  }
}
const mirror = new CountedMirror();
const START = Date.parse("2026-12-01T12:00:00Z");

function show(designs: number, files: number): void {
  const listed = Array.from({ length: designs }, (_, i) => ({
    id: `doc-${i}`,
    name: `${["Landing", "Checkout", "Pricing", "Onboarding", "Dashboard"][i % 5]} ${i + 1}.html`,
    updatedAt: new Date(START - i * (DAY / 3)).toISOString(),
    metadataAuthoritative: true as const,
  }));
  const adapter: StorageAdapter = {
    testConnection: async () => ({ ok: true, message: "" }),
    listDocuments: async () => {
      await held;
      return listed;
    },
    getDocument: async () => (page ??= writeDesign(cleanDocument()).then(({ html }) => new TextEncoder().encode(html))),
    putDocument: async () => undefined,
    deleteDocument: async () => undefined,
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: designs }),
  };
  const engine = new SyncEngine({
    mirror,
    outbox: new Outbox(),
    providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter }]),
    preferred: () => "plovik-cloud",
    online: () => false,
    warn: () => undefined,
  });
  const recent: RecentDesign[] = Array.from({ length: files }, (_, i) => ({
    id: `local:/home/me/designs/file-${i + 1}.html`,
    kind: "local",
    path: `/home/me/designs/file-${i + 1}.html`,
    name: `file-${i + 1}.html`,
    updatedAt: new Date(START - i * DAY).toISOString(),
  }));
  provideShellServices({
    designStorage: () => ({ engine, preferredProvider: () => "plovik-cloud", recentDesignNames: () => [], noteStored: () => undefined, bundledInter: { family: "Inter", weights: [400], italic: false, source: "google" } }),
    recentDesigns: { getState: () => recent, subscribe: () => () => {}, forget: () => {}, clear: () => () => {}, rename: () => {} },
  });
  const where = document.getElementById("app")!;
  createRoot(where).render(
    <>
      <HomeScreen />
      <Toaster />
    </>,
  );
}

/** Lists again from the loading state, as Home does at start. */
function relist(): Promise<void> {
  homeListing.setState({ state: "loading" }, true);
  return refreshListing(listingDeps()!);
}

/** Holds the provider's next answers until the function given back lets them go. */
function holdListing(): () => void {
  let release = () => {};
  held = new Promise<void>((resolve) => (release = resolve));
  return () => {
    held = null;
    release();
  };
}

let page: Promise<Uint8Array> | null = null;
const thumbnails = { started: 0, drawn: 0, failed: 0 };

/** Gives Home the browser's drawing of thumbnails and lists again, which starts the background queue. */
function startThumbnails(): Promise<void> {
  provideShellServices({
    drawThumbnail: async (doc) => {
      thumbnails.started++;
      try {
        const bytes = await drawThumbnail(doc, false);
        thumbnails.drawn++;
        return bytes;
      } catch (error) {
        thumbnails.failed++;
        throw error;
      }
    },
  });
  return relist();
}

const mirrorReads = () => ({ reads: mirror.reads, lastMs: mirror.lastReadMs });

(window as unknown as Record<string, unknown>).plovikHome = { show, relist, holdListing, mirrorReads, startThumbnails, thumbnails: () => ({ ...thumbnails }), setSearch: (text: string) => homeSearch.setState(text, true) };
