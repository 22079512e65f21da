// What the palette's browser test drives: a design tab's canvas with the editor's keys and
// actions installed, the window's menu shortcuts, and the palette and shortcuts dialogs.
import "../../../shell/index.css";
import { createRoot } from "react-dom/client";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { LazyDialogs } from "../../../shell/dialogs";
import { installMenuShortcuts } from "../../../shell/menus/keys";
import { installPalette } from "../../../shell/palette/install";
import { HOME_TAB, tabStore } from "../../../shell/tabs";
import { showView } from "../../canvas/e2e/show-view";
import { registerDesignPalette } from "../palette-sections";
import { installEditorWiring } from "../wiring";

function start(): void {
  const klass = (classes: string[]) => ({ classes, parts: [] });
  const doc = makeDoc(
    [comp("Landing", "lr"), comp("Pricing", "pr")],
    [
      { ...el("lr", "Landing", null, ["lh"]), className: klass(["h-full", "bg-white", "p-8"]) },
      { ...el("lh", "Landing", "lr", ["lht"], "h1"), className: klass(["text-3xl", "font-bold"]) },
      text("lht", "Landing", "lh", "Ship faster"),
      { ...el("pr", "Pricing", null, ["pt"]), className: klass(["h-full", "bg-slate-100", "p-8"]) },
      text("pt", "Pricing", "pr", "Plans"),
    ],
    [page("p1", [item("i1", "Landing", 0, 0, { width: 480, height: 320 }), item("i2", "Pricing", 560, 0, { width: 480, height: 320 })], { name: "Marketing" })],
  );
  // The palette lists a design tab's sections only while a design tab is the active one.
  tabStore.setState({ tabs: [HOME_TAB, { id: "d1", kind: "design" }], activeId: "d1" });
  const where = document.getElementById("app")!;
  const ctx = showView(doc, where);
  const view = where.querySelector<HTMLElement>('[role="region"][aria-label="Canvas"]') ?? where;
  installEditorWiring(ctx, view);
  registerDesignPalette(ctx);
  installPalette();
  installMenuShortcuts();
  createRoot(document.getElementById("dialogs")!).render(<LazyDialogs />);
  Object.assign(window, { __palette: { tool: () => ctx.ui.getState().tool, selection: () => ctx.ui.getState().selection, ready: () => !ctx.surface.covered.getState() } });
}

start();
