// Export: screens and components as code that comes back as the call's result (TSX, Expo files).

import type { DesignDocument } from "../../document/model";
import { printComponent } from "../../document/print";
import { propValueIds, subtreeNodes } from "../../document/walk";
import { HelperError } from "../execute/errors";
import { look, record, resolveTarget, warn, type RunState } from "../execute/state";
import { generateExpo, type ExpoFile } from "../expo/generate";
import { optionsOf } from "./shared";

const CODE_FORMATS = ["tsx", "expo"] as const;
const FILE_FORMATS = ["png", "jpg", "pdf", "svg"] as const;

/** The components the named ones use, found through instances and layer props, each after what it uses. */
export function withDependencies(doc: DesignDocument, names: readonly string[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const visit = (name: string) => {
    if (seen.has(name)) return;
    seen.add(name);
    const component = doc.components.get(name);
    if (!component) return;
    const roots = component.rootId ? [component.rootId] : [];
    for (const p of component.props) if (typeof p.default === "object") roots.push(p.default.instance);
    for (const root of roots) {
      for (const node of subtreeNodes(doc.nodes, root)) {
        if (node.kind === "instance") visit(node.of);
        for (const id of propValueIds(node)) for (const inner of subtreeNodes(doc.nodes, id)) if (inner.kind === "instance") visit(inner.of);
      }
    }
    out.push(name);
  };
  names.forEach(visit);
  return out;
}

/** Export(targets, "tsx" | "expo"): code as the call's result; the file formats go to the host (export-files). */
export function exportCode(state: RunState, targets: unknown, format: unknown, path: unknown = undefined, options: unknown = undefined): unknown {
  optionsOf("Export", options);
  if (typeof format !== "string" || ![...CODE_FORMATS, ...FILE_FORMATS].includes(format as never)) {
    throw new HelperError('Export: the format is "tsx", "expo", "png", "jpg", "pdf" or "svg", such as Export(screen, "tsx")');
  }
  if (path !== undefined && path !== null) warn(state, `Export: ${format} comes back as the result; write the files yourself.`);
  const list = Array.isArray(targets) ? targets : [targets];
  const resolved = list.map((t) => {
    const r = resolveTarget(state, "Export", t);
    if (r.kind === "page") throw new HelperError(`Export: ${format} takes screens or components, not pages`);
    return r;
  });
  if (format === "tsx") {
    const names = withDependencies(state.doc, resolved.map((r) => (r.kind === "screen" ? r.item.component : r.kind === "component" ? r.component.name : r.node.component)));
    names.forEach((n) => look(state, n));
    record(state, `Exported the TSX of ${names.length} component${names.length === 1 ? "" : "s"}`, "");
    return names.map((n) => printComponent(state.doc, n).trimEnd()).join("\n\n") + "\n";
  }
  const files: ExpoFile[] = [];
  const skipped: string[] = [];
  for (const r of resolved) {
    const target = r.kind === "screen" ? r.item.id : r.kind === "component" ? r.component.name : r.node.component;
    let result;
    try {
      result = generateExpo(state.doc, target);
    } catch (error) {
      throw new HelperError(error instanceof Error ? error.message : String(error));
    }
    files.push(...result.files);
    for (const tag of result.skipped) if (!skipped.includes(tag)) skipped.push(tag);
  }
  record(state, `Exported ${files.length} Expo files`, "");
  if (skipped.length > 0) warn(state, `Export: expo has no @expo/ui match for ${skipped.join(", ")}`);
  return { files, skipped };
}
