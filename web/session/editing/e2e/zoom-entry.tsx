// What the browser test of smart zoom drives: the canvas view of a one-frame design with smart
// zoom installed on it, picking the deepest drawn layer under the pointer.
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { showView } from "../../canvas/e2e/show-view";
import { installSmartZoom } from "../smart-zoom";

function show(where: HTMLElement): TabContext {
  const klass = (classes: string[]) => ({ classes, parts: [] });
  const doc = makeDoc(
    [comp("Hero", "hr"), comp("Badge", "br")],
    [
      { ...el("hr", "Hero", null, ["h1", "hb"]), className: klass(["h-full", "bg-white", "p-6", "flex", "flex-col", "gap-2"]) },
      { ...el("h1", "Hero", "hr", ["h1t"], "h1"), className: klass(["text-2xl", "font-bold"]) },
      text("h1t", "Hero", "h1", "Welcome"),
      inst("hb", "Hero", "hr", "Badge"),
      { ...el("br", "Badge", null, ["bt"], "span"), className: klass(["px-2", "rounded-full", "bg-violet-200", "self-start"]) },
      text("bt", "Badge", "br", "New"),
    ],
    [page("p1", [item("i1", "Hero", 0, 0, { width: 300, height: 200 })])],
  );
  return showView(doc, where);
}

function install(context: TabContext): () => void {
  const view = document.querySelector('[role="region"][aria-label="Canvas"]') as HTMLElement;
  // The deepest layer with a box of its own (an instance's root is drawn as the instance).
  return installSmartZoom(context, view, (chain) => [...chain].reverse().find((id) => context.surface.hostBoxOf(id)) ?? null);
}

(window as unknown as Record<string, unknown>).plovikSmartZoom = { show, install };
