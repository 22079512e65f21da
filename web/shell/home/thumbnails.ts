// Home's thumbnails: the missing and stale previews of the current provider's designs drawn one
// after another while the page is quiet, and the card menu's redrawing as a visible job.

import type { DesignDocument } from "../../document/model";
import { REFRESH_TEXTS, ThumbnailRefresher, type MirrorRecord, type SyncEngine } from "../../document/storage";
import { runJob } from "../jobs";
import { toasts } from "../kit/toasts";
import { createLogger } from "../log";
import { service, type DesignStorage } from "../services";
import { storage } from "./actions";
import { homeListing, type HomeListing, type HomeDocument } from "./listing";

export const THUMBNAIL_TEXTS = {
  regenerate: "Regenerate Thumbnail",
  regenerateMissing: "Regenerate Missing Thumbnails",
  upToDate: "Every design has a current thumbnail.",
  cannotDraw: "Thumbnails cannot be drawn in this window; the designs keep their placeholders.",
} as const;

const log = createLogger("Home");

/** What Home's thumbnails need of the page: the storage, the drawing, and a quiet moment. */
export interface HomeThumbnailDeps {
  storage(): DesignStorage | null;
  draw: ((doc: DesignDocument) => Promise<Uint8Array>) | undefined;
  importOther: ((bytes: Uint8Array, kind: ".pen" | ".fig") => Promise<DesignDocument>) | undefined;
  idle(): Promise<void>;
}

/** Resolves once the page has nothing else to do: after the frames of a keystroke or of a list being drawn. */
export function quietMoment(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function") requestIdleCallback(() => resolve());
    else setTimeout(resolve, 200);
  });
}

const pageDeps = (): HomeThumbnailDeps => ({
  storage,
  draw: service("drawThumbnail"),
  importOther: service("importStoredDesign"),
  idle: quietMoment,
});

let made: { engine: SyncEngine; draw: HomeThumbnailDeps["draw"]; refresher: ThumbnailRefresher } | null = null;
let saidCannotDraw = false;
let settled: Promise<void> = Promise.resolve();

/** Resolves once the background drawing has nothing more to do for the listings shown so far. */
export function backgroundThumbnailsSettled(): Promise<void> {
  return settled;
}

/** Notes once per page that this window has nothing to draw thumbnails with. */
function cannotDraw(): void {
  if (saidCannotDraw) return;
  saidCannotDraw = true;
  log.info(THUMBNAIL_TEXTS.cannotDraw);
}

/** The one queue of this page for its storage engine; null without storage or a drawing. */
export function homeRefresher(deps: HomeThumbnailDeps = pageDeps()): ThumbnailRefresher | null {
  const s = deps.storage();
  if (!s) return null;
  if (!deps.draw) {
    cannotDraw();
    return null;
  }
  if (made?.engine !== s.engine || made.draw !== deps.draw) {
    const { draw, importOther } = deps;
    made = {
      engine: s.engine,
      draw,
      refresher: new ThumbnailRefresher({
        engine: s.engine,
        draw,
        importOther,
        preferred: () => s.preferredProvider(),
        log: (message, error) => log.warn(message, error),
        idle: deps.idle,
      }),
    };
  }
  return made.refresher;
}

/** The mirror's record of a listed design, added from the listing when the mirror does not know it. */
async function recordOf(engine: SyncEngine, doc: HomeDocument): Promise<MirrorRecord> {
  return (await engine.mirror.getMeta(doc.id)) ?? engine.mirror.upsertIndexMeta({ id: doc.id, providerId: doc.providerId, name: doc.name, updatedAt: doc.updatedAt });
}

/** Draws the designs as one visible job: a step per design, its end said in a notice. */
async function drawAsJob(refresher: ThumbnailRefresher, records: MirrorRecord[]): Promise<void> {
  await runJob({
    title: REFRESH_TEXTS.title(records.map((r) => r.name)),
    steps: records.map((r) => r.name),
    retry: false,
    run: async (job) => {
      job.step(0);
      const outcome = await refresher.runJob(records, (done) => job.step(done));
      if (!outcome.ok) throw new Error(outcome.message);
      return outcome.message;
    },
    done: (message) => ({ message }),
  });
}

/** Redraws one design's thumbnail as a visible job. */
export async function regenerateThumbnail(doc: HomeDocument, deps: HomeThumbnailDeps = pageDeps()): Promise<void> {
  const refresher = homeRefresher(deps);
  const s = deps.storage();
  if (!refresher || !s) return void toasts.error(THUMBNAIL_TEXTS.cannotDraw);
  let record: MirrorRecord;
  try {
    record = await recordOf(s.engine, doc);
  } catch (error) {
    return void toasts.error("Could not read the design", error);
  }
  await drawAsJob(refresher, [{ ...record, name: doc.name }]);
}

/** Draws every missing or stale thumbnail of the current provider's designs as one visible job. */
export async function regenerateMissingThumbnails(deps: HomeThumbnailDeps = pageDeps()): Promise<void> {
  const refresher = homeRefresher(deps);
  if (!refresher) return void toasts.error(THUMBNAIL_TEXTS.cannotDraw);
  let records: MirrorRecord[];
  try {
    // Asked for, they are drawn even while an upload waits: the new thumbnail takes the queued one's place.
    records = await refresher.missing(deps.storage()?.preferredProvider(), true);
  } catch (error) {
    return void toasts.error("Could not read the designs", error);
  }
  if (records.length === 0) return void toasts.info(THUMBNAIL_TEXTS.upToDate);
  await drawAsJob(refresher, records);
}

/**
 * Draws the missing and stale thumbnails in the background each time Home shows a new listing;
 * a listing shown during a run asks for one more run after it. Gives the stop.
 */
export function followHomeThumbnails(deps: () => HomeThumbnailDeps = pageDeps): () => void {
  let running = false;
  let again = false;
  let stopped = false;
  let finished: (() => void) | null = null;
  const run = (): void => {
    if (stopped) return;
    if (running) {
      again = true;
      return;
    }
    const refresher = homeRefresher(deps());
    if (!refresher) {
      finished?.();
      finished = null;
      return;
    }
    if (!finished) settled = new Promise<void>((resolve) => (finished = resolve));
    running = true;
    const listing = homeListing.getState();
    void refresher
      .refresh(new Set(listing.state === "loading" ? [] : listing.documents.map((d) => d.id)))
      .catch((error: unknown) => log.warn("Could not look for missing thumbnails:", error))
      .finally(() => {
        running = false;
        if (again && !stopped) {
          again = false;
          run();
        } else {
          finished?.();
          finished = null;
        }
      });
  };
  let shown: HomeListing = homeListing.getState();
  if (shown.state === "ready") run();
  const unsubscribe = homeListing.subscribe((listing) => {
    const before = shown;
    shown = listing;
    if (listing.state === "ready" && (before.state !== "ready" || before.documents !== listing.documents)) run();
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}

export function resetHomeThumbnailsForTests(): void {
  made = null;
  saidCannotDraw = false;
}
