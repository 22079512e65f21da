// What the kits' browser test drives: the helpers over a design, measuring on a hidden canvas as
// the browser's design API does, and a visible canvas that shows the result.

import { emptyDocument, type DesignDocument } from "../../../../document/model";
import { createStore } from "../../../../document/store";
import { createCanvasSurface } from "../../../../session/canvas/surface";
import { createUiStore } from "../../../../session/canvas/ui-store";
import { createRunState } from "../../../execute/state";
import { measureOnCanvas } from "../../../pictures/measure";
import { helperFunctions } from "../../index";

let shown: DesignDocument | null = null;

async function build(kit: string, tsx: string) {
  const doc: DesignDocument = { ...emptyDocument(), pages: [{ id: "web", name: "Web", kind: "canvas", items: [] }] };
  const state = createRunState(doc, "web", {}, fetch);
  const h = helperFunctions(state, { capabilities: { layout: true }, measurer: { measure: measureOnCanvas } }) as Record<string, (...a: unknown[]) => unknown>;
  const defined = h.UseKit(kit);
  h.AddScreen("Kit", tsx, { width: 720 });
  const taps = (await h.CheckAccessibility()) as Array<{ id: string; code: string; message: string }>;
  const bounds = await h.Get("Kit", { bounds: "all" });
  shown = state.doc;
  const names = Object.fromEntries([...state.doc.nodes.values()].filter((n) => n.kind === "instance").map((n) => [n.id, n.kind === "instance" ? n.of : ""]));
  return { defined, taps, bounds, warnings: state.warnings, names };
}

/** Shows the last design built on a visible canvas in `#stage`, at scale 1. */
async function show() {
  const stage = document.getElementById("stage")!;
  stage.replaceChildren();
  const ui = createUiStore();
  const surface = createCanvasSurface({ store: createStore(shown!) }, ui);
  ui.setState({ pageId: "web", viewport: { x: 20, y: 20, scale: 1 } });
  surface.mount(stage);
  await surface.loaded;
  await surface.ready();
  await document.fonts.ready;
}

(window as unknown as Record<string, unknown>).plovikKits = { build, show };
