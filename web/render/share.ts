// Frames rendered to files for the desktop app to hand on (a drag out of the window, sharing):
// the frames' routes as the design page names them, the file names, and the host calls.

import type { DesignDocument, Item } from "../document/model";
import { writeDesign } from "../document/page";
import { loadOfflineRuntime } from "../document/runtime";
import { invokeHost } from "../shell/bridge";
import { HOST_COMMANDS } from "../shell/host-commands";

/** Shared files are drawn at twice the design's size, as PNG. */
export const SHARE_SCALE = 2;

const withRepeat = (name: string, seen: number) => (seen > 1 ? `${name}~${seen}` : name);

/** The route of every frame ("#/Page/Component", repeats numbered "~2", "~3"), by item id. */
export function frameRoutes(doc: DesignDocument): Map<string, string> {
  const routes = new Map<string, string>();
  const pageCounts = new Map<string, number>();
  for (const page of doc.pages) {
    const pageSeen = (pageCounts.get(page.name) ?? 0) + 1;
    pageCounts.set(page.name, pageSeen);
    const pageRoute = `#/${withRepeat(encodeURIComponent(page.name), pageSeen)}`;
    const itemCounts = new Map<string, number>();
    for (const item of page.items) {
      const seen = (itemCounts.get(item.component) ?? 0) + 1;
      itemCounts.set(item.component, seen);
      routes.set(item.id, `${pageRoute}/${withRepeat(encodeURIComponent(item.component), seen)}`);
    }
  }
  return routes;
}

const clean = (name: string) => name.replace(/[^\p{L}\p{N}_.-]+/gu, "-").replace(/^-+|-+$/g, "");

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** One part of a file name from a route segment: its cleaned name and its repeat number. */
function part(segment: string | undefined): string {
  if (!segment) return "";
  const repeat = /~(\d+)$/.exec(segment);
  const name = clean(decoded(repeat ? segment.slice(0, repeat.index) : segment));
  return repeat ? [name, repeat[1]].filter(Boolean).join("-") : name;
}

/** "Home-Hero-2@2x.png" for the second Hero on page Home at scale 2. */
export function frameFileName(route: string, scale: number, extension: string): string {
  const [, page, component] = route.split("/");
  const base = [part(page), part(component)].filter(Boolean).join("-") || "frame";
  return `${base}${scale === 1 ? "" : `@${scale}x`}.${extension}`;
}

/** The frames of these item ids in design order. */
export function framesInOrder(doc: DesignDocument, ids: readonly string[]): Item[] {
  const wanted = new Set(ids);
  return doc.pages.flatMap((p) => p.items.filter((item) => wanted.has(item.id)));
}

/** Renders the frames as PNG files the desktop app keeps for sharing; answers their paths. */
export async function renderForSharing(doc: DesignDocument, frames: readonly Item[]): Promise<string[]> {
  const { html } = await writeDesign(doc, { mode: "single-file", ...(await loadOfflineRuntime()) });
  const all = frameRoutes(doc);
  const routes = frames.map((f) => all.get(f.id)!);
  const names = routes.map((r) => frameFileName(r, SHARE_SCALE, "png"));
  return invokeHost<string[]>(HOST_COMMANDS.renderFramesToFiles, { request: { html, frames: routes, scale: SHARE_SCALE, format: "png" }, names });
}

/** Starts dragging the files out of the window; false when no mouse button was down. */
export function dragFilesOut(paths: readonly string[]): Promise<boolean> {
  return invokeHost<boolean>(HOST_COMMANDS.dragFilesOut, { paths: [...paths] });
}
