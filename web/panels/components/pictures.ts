// Pictures of components for the Components panel: drawn one at a time in idle moments, in a
// hidden stage frame, and kept process-wide by a key made of everything the picture shows.

import { createStore, type StoreApi } from "zustand/vanilla";
import type { DesignDocument } from "../../document/model";
import { printComponent } from "../../document/print";
import { printTheme } from "../../document/theme/theme";
import { componentNodes } from "../../document/walk";
import { createLogger } from "../../shell/log";

const log = createLogger("ComponentsPanel");

export const PICTURE_LIMIT = 200;
export const PICTURE_WIDTH = 320;
export const PICTURE_HEIGHT = 160;
export const IDLE_WAIT_MS = 2000;

/** The scale a picture of this size is drawn at: it fits 320 × 160 and never goes above 2. */
export function pictureScale(width: number, height: number): number {
  return Math.min(2, PICTURE_WIDTH / width, PICTURE_HEIGHT / height);
}

/** The component and every component it reaches through instances, names sorted. */
export function reachedComponents(doc: DesignDocument, name: string): string[] {
  const seen = new Set<string>();
  const visit = (n: string) => {
    if (seen.has(n) || !doc.components.has(n)) return;
    seen.add(n);
    for (const node of componentNodes(doc, n)) if (node.kind === "instance") visit(node.of);
  };
  visit(name);
  return [...seen].sort();
}

const keysByDoc = new WeakMap<DesignDocument, Map<string, string>>();

/** The picture's key: the printed sources it reaches, the theme CSS and the head's fonts, one per line. */
export function pictureKey(doc: DesignDocument, name: string): string {
  let keys = keysByDoc.get(doc);
  if (!keys) keysByDoc.set(doc, (keys = new Map()));
  let key = keys.get(name);
  if (key === undefined) {
    const sources = reachedComponents(doc, name).map((n) => printComponent(doc, n));
    key = [...sources, printTheme(doc.theme), JSON.stringify(doc.head.fonts)].join("\n");
    keys.set(name, key);
  }
  return key;
}

/** Draws a component with no props: its picture's URL, or the empty text when there is nothing to show. */
export type PictureDrawer = (doc: DesignDocument, name: string) => Promise<string>;

export interface PictureCacheOptions {
  draw: PictureDrawer;
  /** Resolves at an idle moment, waiting at most the given time. */
  idle?: (timeoutMs: number) => Promise<void>;
  release?: (url: string) => void;
  limit?: number;
}

interface Queued {
  doc: DesignDocument;
  key: string;
}

export interface PictureCache {
  /** The cached URL ("" when drawing failed), or nothing yet; asking for a missing one queues it. */
  picture(doc: DesignDocument, name: string): string | undefined;
  /** Whether a picture for the component is queued or being drawn. */
  waiting(name: string): boolean;
  /** Changes whenever a picture is stored. */
  version: StoreApi<number>;
  /** Resolves when the worker has nothing left to draw. */
  settled(): Promise<void>;
  size(): number;
}

function idleMoment(timeoutMs: number): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function") requestIdleCallback(() => resolve(), { timeout: timeoutMs });
    else setTimeout(resolve, 0);
  });
}

export function createPictureCache(options: PictureCacheOptions): PictureCache {
  const { draw, idle = idleMoment, limit = PICTURE_LIMIT } = options;
  const release = options.release ?? ((url: string) => (url && typeof URL.revokeObjectURL === "function" ? URL.revokeObjectURL(url) : undefined));
  // Insertion order is age: the first entry is the oldest.
  const stored = new Map<string, string>();
  const queue = new Map<string, Queued>();
  let drawing: { name: string; key: string } | null = null;
  let running: Promise<void> | null = null;
  const version = createStore<number>(() => 0);

  const store = (key: string, url: string) => {
    const old = stored.get(key);
    if (old !== undefined) {
      stored.delete(key);
      if (old !== url) release(old);
    }
    stored.set(key, url);
    while (stored.size > limit) {
      const [oldest, oldUrl] = stored.entries().next().value as [string, string];
      stored.delete(oldest);
      release(oldUrl);
    }
    version.setState((n) => n + 1, true);
  };

  const work = async () => {
    while (queue.size > 0) {
      const [name, job] = queue.entries().next().value as [string, Queued];
      queue.delete(name);
      if (stored.has(job.key)) continue;
      drawing = { name, key: job.key };
      await idle(IDLE_WAIT_MS);
      let url = "";
      try {
        url = await draw(job.doc, name);
      } catch (error) {
        log.warn(`Could not draw a picture of ${name}:`, error);
      }
      drawing = null;
      store(job.key, url);
    }
  };

  const start = () => {
    running ??= work().finally(() => {
      running = null;
      if (queue.size > 0) start();
    });
  };

  return {
    picture(doc, name) {
      const key = pictureKey(doc, name);
      const url = stored.get(key);
      if (url !== undefined) return url;
      const beingDrawn = drawing !== null && drawing.name === name && drawing.key === key;
      if (!beingDrawn && queue.get(name)?.key !== key) {
        // A newer key for the same component takes the queued one's place.
        queue.delete(name);
        queue.set(name, { doc, key });
        start();
      }
      return undefined;
    },
    waiting: (name) => queue.has(name) || drawing?.name === name,
    version,
    settled: async () => {
      while (running) await running;
    },
    size: () => stored.size,
  };
}

/** Renders the component alone in a hidden stage frame and paints it as a PNG that fits the picture. */
export async function drawComponentPicture(doc: DesignDocument, name: string): Promise<string> {
  const { captureStage, stageFrame } = await import("../../render/browser/frame");
  const staged = await stageFrame(doc, { item: { id: "picture", component: name, props: {}, x: 0, y: 0 }, name }, { mediaTimeoutMs: 5000 });
  try {
    const box = staged.frame.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) return "";
    const blob = await captureStage(staged, { type: "image/png", scale: pictureScale(box.width, box.height), width: Math.ceil(box.width), height: Math.ceil(box.height) });
    return URL.createObjectURL(blob);
  } finally {
    staged.dispose();
  }
}

/** The one cache of the page, shared by every panel and tab. */
export const componentPictures = createPictureCache({ draw: drawComponentPicture });
