// What the browser test of the Components panel drives: the editor frame around a design with one
// screen drawn on the theme's background and text colours, with the editor's whole wiring and the
// design API's editor services installed.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { installDesignApi } from "../../../design-api/install";
import { toastStore } from "../../../shell/kit/toasts";
import { DesignEditor } from "../../editor/design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Home", "r")],
  [
    { ...el("r", "Home", null, ["h"], "main"), className: klass(["flex", "h-full", "flex-col", "items-start", "gap-4", "bg-background", "p-8", "text-foreground"]) },
    { ...el("h", "Home", "r", ["t"], "h1"), className: klass(["text-2xl", "font-semibold"]) },
    text("t", "Home", "h", "Welcome back"),
  ],
  [page("p1", [item("i1", "Home", 0, 0, { width: 480, height: 420 })])],
);

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installEditorWiring(context);
// Outside the host the design API starts no server; it gives the panel its snippet runs.
installDesignApi();

// Every notice shown, kept after it closes, so a test reads them without racing their time-out.
const notices: string[] = [];
toastStore.subscribe((s, before) => {
  for (const t of s.toasts) if (!before.toasts.includes(t)) notices.push(t.title);
});

/** The colours the canvas paints: the screen's root, and the first element of each tag inside it. */
function painted(tags: string[]): Record<string, { background: string; colour: string } | null> {
  const frame = [...document.querySelectorAll("iframe")].find((f) => f.contentDocument?.querySelector("[data-pv=r]"));
  const root = frame?.contentDocument?.querySelector("[data-pv=r]");
  const read = (e: Element | null | undefined) => {
    if (!e) return null;
    const style = getComputedStyle(e);
    return { background: style.backgroundColor, colour: style.color };
  };
  return Object.fromEntries([["root", read(root)], ...tags.map((tag) => [tag, read(root?.querySelector(tag))])]);
}

(window as unknown as Record<string, unknown>).plovikComponents = { context, notices, painted };
