// Pasting: importers first, then image files, then the TSX candidates of the text and HTML,
// each placed as one history entry. A candidate that does not read as layers is passed over
// for the next one, so a paste either places whole layers or changes nothing.

import type { Component, DesignDocument, Node, Operation } from "../../document/model";
import { parseFragment, type FragmentResult } from "../../document/tsx";
import { toasts } from "../../shell/kit/toasts";
import { createLogger } from "../../shell/log";
import { service } from "../../shell/services";
import { imageType } from "../canvas/assets";
import { selectLayers } from "../canvas/ui-store";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { addImageFiles, insert } from "../drawing";
import { containerAt } from "../drawing/insert";
import { applyEdit, canEdit } from "../editing/apply";
import { canHoldChildren, findItem, pageOf, positionInParent, rootElementOfItem } from "../editing/queries";
import { tsxCandidates, type ClipboardInput } from "./candidates";
import { placeImportedDesign } from "./place-design";
import { renderableNodes } from "./safety";

const log = createLogger("EditorClipboard");

export const PASTE_LABEL = "Paste";
export const PLACED_NAME = "Frame";
export const NOT_TSX = "It is not TSX";
/** Where an import marker sits in HTML copied from another design tool or a captured page. */
export const IMPORT_MARKER = "!--(";
/** What layers pasted from Figma are called in the notice. */
export const FIGMA_LAYERS = "Figma layers";

const newComponent = (name: string): Component => ({ name, props: [], variantMaps: [], rootId: null });

/** The candidates of an input, each computed once however often they are gone through. */
function remembered(input: ClipboardInput): () => AsyncGenerator<string> {
  const source = tsxCandidates(input);
  const seen: string[] = [];
  let done = false;
  return async function* () {
    for (let i = 0; ; i++) {
      if (i < seen.length) {
        yield seen[i];
        continue;
      }
      if (done) return;
      const next = await source.next();
      if (next.done) {
        done = true;
        return;
      }
      seen.push(next.value);
      yield next.value;
    }
  };
}

/** Where pasted layers go without a point: into the first selected layer, after it, or into the frame's root. */
export function pasteTarget(doc: DesignDocument, selection: readonly string[], pageId: string | null): { component: string; parentId: string; index: number } | null {
  const first = selection[0];
  const found = first !== undefined ? findItem(doc, first) : undefined;
  if (first !== undefined && !found) {
    const node = doc.nodes.get(first);
    if (!node) return null;
    if (canHoldChildren(doc, first) && node.kind === "element") return { component: node.component, parentId: node.id, index: node.childIds.length };
    const at = positionInParent(doc, first);
    return at ? { component: node.component, parentId: at.parentId, index: at.index + 1 } : null;
  }
  const item = found?.item ?? pageOf(doc, pageId)?.items[0];
  const root = item ? rootElementOfItem(doc, item) : undefined;
  return root ? { component: root.component, parentId: root.id, index: root.childIds.length } : null;
}

/** Reads TSX in a component; logs why it is not a fragment. */
function readFragment(doc: DesignDocument, text: string, component: string, parentId: string | null): FragmentResult | null {
  if (!text.startsWith("<")) return null;
  // What the reader can leave out (handlers, script addresses) it leaves out; what it cannot, refuses the text.
  const read = parseFragment(text, { doc, component, parentId, autofix: true });
  const errors = read.diagnostics.filter((d) => d.severity === "error");
  if (read.rootId === null || errors.length > 0) {
    log.warn("Not a TSX fragment:", (errors.length > 0 ? errors : read.diagnostics).map((d) => d.message).join("; "));
    return null;
  }
  const fixed = read.diagnostics.filter((d) => d.severity === "info");
  if (fixed.length > 0) log.info("Pasted TSX changed:", fixed.map((d) => d.message).join("; "));
  return read;
}

/** The layers a fragment gives: a fragment root's children, else the root; each as its renderable subtree. */
function layersOf(read: FragmentResult, parentId: string): Node[][] {
  const root = read.nodes.find((n) => n.id === read.rootId);
  if (!root) return [];
  const tops = root.kind === "fragment" ? root.childIds : [root.id];
  return tops
    .map((id) => renderableNodes(read.nodes, id))
    .filter((nodes) => nodes.length > 0)
    .map(([top, ...rest]) => [{ ...top, parentId }, ...rest]);
}

/** Pastes TSX into the selection's target as one "Paste" entry and selects what came in. */
export function pasteIntoTarget(ctx: TabContext, text: string): boolean {
  const doc = ctx.session.store.document();
  const { selection, pageId } = ctx.ui.getState();
  const target = pasteTarget(doc, selection, pageId);
  if (!target) return false;
  const read = readFragment(doc, text, target.component, target.parentId);
  if (!read) return false;
  const layers = layersOf(read, target.parentId);
  if (layers.length === 0) return false;
  const ops: Operation[] = [];
  const component = doc.components.get(target.component);
  if (read.maps.length > 0 && component) ops.push({ op: "component", name: component.name, set: { ...component, variantMaps: [...component.variantMaps, ...read.maps] } });
  layers.forEach((nodes, i) => ops.push({ op: "insert", component: target.component, parentId: target.parentId, index: target.index + i, nodes }));
  if (!applyEdit(ctx, PASTE_LABEL, ops)) return false;
  selectLayers(ctx.ui, layers.map(([top]) => top.id).filter((id) => ctx.session.store.document().nodes.get(id)?.kind !== "text"));
  return true;
}

/** The one element a text reads as in a component, wrapped in a `div` when it is not one already. */
function oneElement(doc: DesignDocument, text: string, component: string, parentId: string | null): Node[] {
  const single = (read: FragmentResult | null): Node[] | null => {
    const root = read?.nodes.find((n) => n.id === read.rootId);
    return read && root?.kind === "element" ? renderableNodes(read.nodes, root.id) : null;
  };
  const nodes = single(readFragment(doc, text, component, parentId)) ?? single(readFragment(doc, `<div>${text}</div>`, component, parentId));
  if (!nodes || nodes.length === 0) throw new Error(NOT_TSX);
  return nodes;
}

/** Places TSX as a new layer at a host point ("Add Frame"): into the container there, or as a new frame. */
export function placeAtPoint(ctx: TabContext, text: string, point: Point): boolean {
  let failure: unknown = null;
  const inserted = insert(ctx, {
    name: PLACED_NAME,
    box: { x: point.x, y: point.y, width: 0, height: 0 },
    size: {},
    flow: true,
    container: containerAt(ctx, point),
    build: (props, place, engine, doc) => {
      const within = doc.components.has(place.component) ? doc : { ...doc, components: new Map([...doc.components, [place.component, newComponent(place.component)]]) };
      try {
        const [root, ...rest] = oneElement(within, text, place.component, place.parentId);
        if (root.kind !== "element") throw new Error(NOT_TSX);
        return [{ ...root, className: { ...root.className, classes: engine.write(root.className.classes, props) } }, ...rest];
      } catch (error) {
        failure = error;
        return [];
      }
    },
  });
  if (failure !== null) log.warn("Could not place the fragment:", failure);
  return inserted !== null;
}

/** The centre of the first selected layer, else of the visible canvas, in host coordinates. */
export function centreOfSelection(ctx: TabContext): Point {
  const first = ctx.ui.getState().selection[0];
  const box = first !== undefined ? ctx.surface.hostBoxOf(first) : null;
  const area = box ?? ctx.surface.visibleArea();
  return { x: area.x + area.width / 2, y: area.y + area.height / 2 };
}

async function dataAddress(bytes: Uint8Array, mimeType: string): Promise<string> {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${mimeType};base64,${btoa(binary)}`;
}

/** Layers copied from Figma, placed as one "Paste" entry; false when the HTML holds none, so the paste goes on. */
async function pasteFigmaLayers(ctx: TabContext, html: string): Promise<boolean> {
  const read = service("figmaClipboardToDocument");
  if (!read) return false;
  let imported: { doc: DesignDocument } | null = null;
  try {
    imported = await read(html, dataAddress, { title: FIGMA_LAYERS });
  } catch (error) {
    log.warn("Could not read the pasted Figma layers:", error);
  }
  if (!imported || !placeImportedDesign(ctx, imported.doc, PASTE_LABEL)) return false;
  toasts.info(`Pasted ${FIGMA_LAYERS}.`);
  return true;
}

/** Pastes an input at a host point, or without one into the selection; whether something was placed. */
export async function paste(ctx: TabContext, input: ClipboardInput, point: Point | null): Promise<boolean> {
  if (!canEdit(ctx)) return false;
  if (input.html.includes(IMPORT_MARKER)) {
    if (await pasteFigmaLayers(ctx, input.html)) return true;
    const importer = service("placeClipboardImport");
    if (importer && (await importer(ctx, input.html))) return true;
  }
  if (input.files.some((file) => imageType(file) !== null)) {
    // The image placement says of every file it refuses why, so the paste ends here either way.
    await addImageFiles(ctx, input.files, point);
    return true;
  }
  const candidates = remembered(input);
  for await (const text of candidates()) {
    if (point ? placeAtPoint(ctx, text, point) : pasteIntoTarget(ctx, text)) return true;
  }
  if (point) return false;
  const centre = centreOfSelection(ctx);
  for await (const text of candidates()) if (placeAtPoint(ctx, text, centre)) return true;
  return false;
}
