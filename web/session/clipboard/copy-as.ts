// The Copy As commands: the selection written as text for somewhere else (Tailwind JSX for
// a React project, Expo SwiftUI, SVG), put on the clipboard with a notice.

import type { DesignDocument, Node, NodeId } from "../../document/model";
import { printComponent, printNode } from "../../document/print";
import { subtreeNodes } from "../../document/walk";
import { hostPresent } from "../../shell/env";
import { toasts } from "../../shell/kit/toasts";
import { notAvailable, service } from "../../shell/services";
import type { TabContext } from "../design/context";
import { findItem, topLevelOf } from "../editing/queries";
import { joinLayers, printedNodeOf } from "./copy";
import { CLIPBOARD_FAILED } from "./events";

export const SELECT_A_LAYER = "Select a layer to copy";
export const copiedAs = (name: string) => `Copied as ${name}`;
export const NO_EXPO_MATCH = "// No @expo/ui match, left out: ";
export const SELECT_SVG_LAYER = "Select an SVG layer or one frame to copy";
export const COPY_SVG_FAILED = "Copy as SVG failed";

/** Writes text to the system clipboard: through the host inside it, else the browser's. */
export async function writeClipboardText(text: string): Promise<void> {
  if (hostPresent) {
    const { writeText } = await import("../../shell/host/clipboard");
    await writeText(text, "copy-as");
  } else await navigator.clipboard.writeText(text);
}

/** Copies what `make` gives under the format's name; says so, or why nothing was copied. */
export async function copyAs(
  name: string, make: () => string | null | Promise<string | null>, write: (text: string) => Promise<void> = writeClipboardText,
  notices = { empty: SELECT_A_LAYER, failed: CLIPBOARD_FAILED, copied: copiedAs(name) },
): Promise<boolean> {
  let text: string | null;
  try {
    text = await make();
  } catch (error) {
    toasts.error(notices.failed, error);
    return false;
  }
  if (!text) {
    toasts.warning(notices.empty);
    return false;
  }
  try {
    await write(text);
  } catch (error) {
    toasts.error(notices.failed, error);
    return false;
  }
  toasts.info(notices.copied);
  return true;
}

const isEditorAttribute = (name: string) =>
  name === "data-name" || name === "data-locked" || name === "data-hidden-effects" || name === "data-layout-grid" || name.startsWith("data-pv") || name.startsWith("data-plovik");

/** The document with the editor's own attributes taken off every element. */
export function withoutEditorAttributes(doc: DesignDocument): DesignDocument {
  const nodes = new Map<NodeId, Node>();
  for (const [id, node] of doc.nodes) {
    nodes.set(id, node.kind === "element" && node.attrs.some((a) => isEditorAttribute(a.name)) ? { ...node, attrs: node.attrs.filter((a) => !isEditorAttribute(a.name)) } : node);
  }
  return { ...doc, nodes };
}

/** The components the subtrees use, found depth first through instances and prop values, in order of discovery. */
export function usedComponentsOf(doc: DesignDocument, rootIds: readonly NodeId[], own: ReadonlySet<string> = new Set()): string[] {
  const found: string[] = [];
  const seen = new Set(own);
  const visit = (rootId: NodeId) => {
    for (const node of subtreeNodes(doc.nodes, rootId)) {
      if (node.kind !== "instance" || seen.has(node.of)) continue;
      seen.add(node.of);
      const component = doc.components.get(node.of);
      if (!component) continue;
      found.push(node.of);
      if (component.rootId) visit(component.rootId);
    }
  };
  rootIds.forEach(visit);
  return found;
}

const printed = (doc: DesignDocument, names: readonly string[]) => names.map((name) => printComponent(doc, name).trimEnd());

/** The selection as Tailwind JSX: the components it uses, then the frame's component or the layers themselves. */
export function tailwindJsx(source: DesignDocument, selection: readonly string[]): string | null {
  const doc = withoutEditorAttributes(source);
  const top = topLevelOf(doc, selection);
  const frame = top.length === 1 ? findItem(doc, top[0]) : undefined;
  if (frame) {
    const component = doc.components.get(frame.item.component);
    if (!component) return null;
    const used = usedComponentsOf(doc, component.rootId ? [component.rootId] : [], new Set([component.name])).reverse();
    return [...printed(doc, used), printComponent(doc, component.name).trimEnd()].join("\n\n");
  }
  const roots = top.map((id) => printedNodeOf(doc, id)).filter((id): id is string => id !== null);
  const layers = joinLayers(roots.map((id) => printNode(doc, id)).filter((text) => text.trim() !== ""));
  if (!layers) return null;
  const used = usedComponentsOf(doc, roots).reverse();
  return [...printed(doc, used), layers].join("\n\n");
}

/** The first top-level selected layer's screen in Expo SwiftUI (the canvas item, or the layer's component), its files one after the other. */
export function expoSwiftUI(doc: DesignDocument, selection: readonly string[]): string | null {
  const translate = service("expoSwiftUI");
  const first = topLevelOf(doc, selection)[0];
  if (!translate || first === undefined) return null;
  const target = findItem(doc, first) ? first : doc.nodes.get(first)?.component;
  if (!target) return null;
  const result = translate(doc, target);
  const files = result.files.map((file) => `// ${file.path}\n${file.code}`).join("\n");
  return result.skipped.length > 0 ? `${NO_EXPO_MATCH}${result.skipped.join(", ")}\n${files}` : files;
}

/** The selected layers as SVG, or one selected frame captured and exported as SVG. */
export async function selectionSVG(doc: DesignDocument, selection: readonly string[]): Promise<string | null> {
  const direct = service("designSVG")?.(doc, selection) ?? null;
  if (direct) return direct;
  if (selection.length !== 1 || !findItem(doc, selection[0])) return null;
  return (await service("frameSVG")?.(doc, selection[0])) ?? null;
}

/** Runs one Copy As command of a tab; a format whose writer is not here says so. */
export function runCopyAs(ctx: TabContext, format: "tailwind" | "expo" | "svg", label: string): Promise<boolean> {
  const doc = ctx.session.store.document();
  const { selection } = ctx.ui.getState();
  if (format === "tailwind") return copyAs("Tailwind JSX", () => tailwindJsx(doc, selection));
  if (format === "expo") {
    if (!service("expoSwiftUI")) return Promise.resolve(notNow(label));
    return copyAs("Expo SwiftUI", () => expoSwiftUI(doc, selection));
  }
  if (!service("designSVG") && !service("frameSVG")) return Promise.resolve(notNow(label));
  return copyAs("SVG", () => selectionSVG(doc, selection), writeClipboardText, { empty: SELECT_SVG_LAYER, failed: COPY_SVG_FAILED, copied: copiedAs("SVG") });
}

function notNow(label: string): false {
  notAvailable(label);
  return false;
}
