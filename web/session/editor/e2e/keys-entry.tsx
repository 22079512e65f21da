// What the browser test of the editor's keys drives: the canvas view of a design with the
// editor's whole wiring installed, and the page's menu shortcuts bound as the shell binds them.
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import { installMenuShortcuts } from "../../../shell/menus/keys";
import { menuBinding } from "../../../shell/menus/model";
import { showView } from "../../canvas/e2e/show-view";
import { installEditorWiring } from "../wiring";

function show(where: HTMLElement) {
  const klass = (classes: string[]) => ({ classes, parts: [] });
  const frame = (component: string, root: string, colour: string) => [
    { ...el(root, component, null, [`${root}-box`]), className: klass(["h-full", "bg-white", "p-6"]) },
    { ...el(`${root}-box`, component, root), className: klass(["h-20", "w-20", colour]) },
  ];
  const doc = makeDoc(
    [comp("One", "r1"), comp("Two", "r2"), comp("Three", "r3")],
    [...frame("One", "r1", "bg-red-400"), ...frame("Two", "r2", "bg-green-400"), ...frame("Three", "r3", "bg-blue-400")],
    [page("p1", [item("f1", "One", 0, 0, { width: 240, height: 160 }), item("f2", "Two", 300, 0, { width: 240, height: 160 }), item("f3", "Three", 600, 0, { width: 240, height: 160 })])],
  );
  // The shell binds its shortcuts at start, before any editor mounts, so its route sees a press first.
  installMenuShortcuts({ bindingOf: (id) => menuBinding(id) });
  return showView(doc, where, (ctx) => void installEditorWiring(ctx, null));
}

(window as unknown as Record<string, unknown>).plovikEditorKeys = { show };
