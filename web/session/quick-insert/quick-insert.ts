// Quick insert: a key opens a searchable list at the pointer whose entries add text, a frame, an image
// or an icon where the pointer was. One placement per window; the tab that opened it owns it.

import { createStore } from "zustand/vanilla";
import type { PaletteEntry, PaletteSection } from "../../shell/palette";
import { toasts } from "../../shell/kit/toasts";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { chooseImageSource, insertAtPoint } from "../drawing";
import { iconPicture, PICTURE_COLOUR, type IconSet } from "./icons";
import { placeIconAt } from "./place-icon";
import { placeShaderAt } from "./place-shader";
import { insertableComponents } from "../../document/components";
import { SHADER_KINDS } from "../../document/shaders/specs";
import { insertInstanceAtPoint } from "../drawing/instance";

export interface QuickInsertPlacement {
  ctx: TabContext;
  /** In the canvas host. */
  host: Point;
  /** The same point in the window. */
  client: Point;
}

export const quickInsertPlacement = createStore<{ at: QuickInsertPlacement | null }>(() => ({ at: null }));

export const closeQuickInsert = () => quickInsertPlacement.setState({ at: null });

export const QUICK_INSERT_TEXTS = {
  title: "Quick insert",
  placeholder: "Insert text, a frame, an image, a component or an icon",
  layers: "Layers",
  icons: "Icons",
  components: "Components",
  shaders: "Shaders",
  text: "Text",
  frame: "Frame",
  image: "Image",
  failed: (label: string) => `Could not add ${label}`,
} as const;
const T = QUICK_INSERT_TEXTS;

const lastPointer = new WeakMap<TabContext, Point>();

/** Opens the list at the tab's last pointer position when that lies on the visible canvas, else at its centre. */
export function openQuickInsert(ctx: TabContext): void {
  const area = ctx.surface.visibleArea();
  const origin = ctx.surface.clientToHost(0, 0);
  const pointer = lastPointer.get(ctx);
  const hostOf = (p: Point) => ({ x: p.x + origin.x, y: p.y + origin.y });
  const inside = (p: Point) => p.x >= area.x && p.y >= area.y && p.x <= area.x + area.width && p.y <= area.y + area.height;
  const onCanvas = pointer && inside(hostOf(pointer));
  const host = onCanvas ? hostOf(pointer) : { x: area.x + area.width / 2, y: area.y + area.height / 2 };
  quickInsertPlacement.setState({ at: { ctx, host, client: { x: host.x - origin.x, y: host.y - origin.y } } });
}

/** Runs an entry's insert; nothing placed or an error says "Could not add {label}". */
function adding(label: string, place: () => unknown): () => Promise<void> {
  return async () => {
    try {
      if ((await place()) === null) toasts.error(T.failed(label));
    } catch (error) {
      toasts.error(T.failed(label), error);
    }
  };
}

/** The image entry: a source first, then the image where the list was, once the image tool has the new source. */
async function placeImage(ctx: TabContext, at: Point): Promise<unknown> {
  const { imageSrc: before, tool: toolBefore } = ctx.ui.getState();
  await chooseImageSource(ctx);
  const { tool, imageSrc } = ctx.ui.getState();
  if (tool !== "image" || !imageSrc || imageSrc === before) return undefined;
  try {
    return insertAtPoint(ctx, "image", at);
  } finally {
    // The image tool only carried the source here; quick insert leaves the tool as it found it.
    ctx.ui.setState({ tool: toolBefore });
  }
}

/** The sections of the list for a placement; Icons holds the set once it has loaded. */
export function quickInsertSections(placement: QuickInsertPlacement, set: IconSet | null): PaletteSection[] {
  const { ctx, host } = placement;
  const layer = (id: string, label: string, place: () => unknown): PaletteEntry => ({ id, label, run: adding(label, place) });
  const layers: PaletteEntry[] = [
    layer("layer:text", T.text, () => insertAtPoint(ctx, "text", host)),
    layer("layer:frame", T.frame, () => insertAtPoint(ctx, "frame", host)),
    layer("layer:image", T.image, () => placeImage(ctx, host)),
  ];
  const icons: PaletteEntry[] = (set?.icons ?? []).map((icon) => ({
    id: `icon:${icon.name}`,
    label: icon.name,
    detail: icon.aliases.length > 0 ? icon.aliases.join(" ") : undefined,
    // Pictures are made when shown, not for all icons whenever the list is built.
    get picture() {
      return iconPicture(set!, icon, PICTURE_COLOUR);
    },
    run: adding(icon.name, () => placeIconAt(ctx, set!, icon, host)),
  }));
  // An instance reports its own failure ("Could not insert {}").
  const components: PaletteEntry[] = insertableComponents(ctx.session.store.document()).map((entry) => ({
    id: `component:${entry.name}`,
    label: entry.label,
    detail: entry.folder || undefined,
    run: () => void insertInstanceAtPoint(ctx, entry.name, host),
  }));
  const shaders: PaletteEntry[] = SHADER_KINDS.map((spec) => layer(`shader:${spec.kind}`, spec.label, () => placeShaderAt(ctx, spec.kind, host)));
  return [
    { title: T.layers, entries: layers, limit: 3, idle: true },
    { title: T.components, entries: components, limit: 6, idle: true },
    { title: T.shaders, entries: shaders, limit: 4, idle: false },
    { title: T.icons, entries: icons, limit: 8, idle: false },
  ];
}

/** Follows the tab's pointer and closes the list when the tab's wiring goes. */
export function installQuickInsert(ctx: TabContext, win: Window = window): () => void {
  const onMove = (event: PointerEvent) => lastPointer.set(ctx, { x: event.clientX, y: event.clientY });
  win.addEventListener("pointermove", onMove, true);
  return () => {
    win.removeEventListener("pointermove", onMove, true);
    lastPointer.delete(ctx);
    if (quickInsertPlacement.getState().at?.ctx === ctx) closeQuickInsert();
  };
}
