// What bench/layers drives: the Layers panel alone over a design of 5,000 layers (one frame of 50
// groups, each a flex row of 99 text layers), every row expanded as the design remembered it.
import "../../../shell/index.css";
import type { ElementNode, Node } from "../../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { createRoot } from "react-dom/client";
import { createStore as createObservable } from "zustand/vanilla";
import { createHistory } from "../../../document/history";
import { createStore } from "../../../document/store";
import { createUiStore, linkSelection } from "../../../session/canvas/ui-store";
import type { TabContext } from "../../../session/design/context";
import type { DesignSession } from "../../../session/design/session";
import { allRowIds, EXPANDED_STORAGE_KEY, layerKey } from "../../../session/layers";
import { LayersPanel } from "../layers-panel";

const GROUPS = 50;
const PER_GROUP = 99;

const classed = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

const nodes: Node[] = [];
const groupIds = Array.from({ length: GROUPS }, (_, g) => `g${g}`);
nodes.push(classed(el("root", "Big", null, groupIds), ["flex", "flex-col", "gap-4"]));
for (let g = 0; g < GROUPS; g++) {
  const children = Array.from({ length: PER_GROUP }, (_, i) => `g${g}n${i}`);
  nodes.push(classed(el(`g${g}`, "Big", "root", children), ["flex", "gap-2", "p-2"]));
  for (const [i, id] of children.entries()) {
    nodes.push(el(id, "Big", `g${g}`, [`${id}t`], "p"), text(`${id}t`, "Big", id, `Label ${g * PER_GROUP + i}`));
  }
}
const doc = makeDoc([comp("Big", "root")], nodes, [page("web", [item("f1", "Big", 0, 0, { width: 1200, height: 4000 })], { name: "Web" })]);

const BASE = { html: "", doc, saved: true, path: "/bench/layers.html" };
localStorage.setItem(EXPANDED_STORAGE_KEY, JSON.stringify({ [`path:${BASE.path}`]: allRowIds(doc).map((id) => layerKey(doc, id)) }));

// The panel alone: no canvas surface, whose own work on every change is not the panel's.
const store = createStore(doc);
const session = {
  store, history: createHistory(store), base: BASE, selected: createObservable(() => ({ id: null as string | null, ids: [] as string[] })),
} as unknown as DesignSession;
const ui = createUiStore(session);
linkSelection(ui, session);
const context = { session, ui, surface: null, unlink: () => {} } as unknown as TabContext;
createRoot(document.getElementById("app")!).render(
  <div style={{ width: 280, height: "100vh" }} className="bg-neutral-900">
    <LayersPanel ctx={context} />
  </div>,
);

(window as unknown as Record<string, unknown>).plovikLayersBench = { context, layers: GROUPS * (PER_GROUP + 1) };
