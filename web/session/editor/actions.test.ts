// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { hasMenuAction, menuActions, menuText, runMenuAction } from "../../shell/menus/actions";
import { findMenuItem } from "../../shell/menus/model";
import { toastStore } from "../../shell/kit/toasts";
import { minimapShown, sectionReveal } from "../../shell/preferences";
import { chooseTool, EDITOR_ACTIONS, editorMenuHandlers, lastShape } from "./actions";
import { editorTab } from "./tab.test-support";
import { installEditorWiring } from "./wiring";
import { registerWhile } from "./register-while";
import { runInFocusedTextField } from "./text-field";
import { registerMenuActions } from "../../shell/menus/actions";

const design = () =>
  makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a", "b", "c"]), el("a", "Home", "r"), el("b", "Home", "r"), el("c", "Home", "r")],
    [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).reverse().forEach((stop) => stop());
  toastStore.setState({ toasts: [] });
});

function tab(selection: string[] = []) {
  const ctx = editorTab(design());
  ctx.ui.setState({ selection });
  stops.push(registerMenuActions(editorMenuHandlers(ctx)));
  return ctx;
}
const lastToast = () => toastStore.getState().toasts.at(-1)?.title;

const REAL = [
  "edit.undo", "edit.redo", "selection.duplicate", "selection.delete", "selection.selectAll", "selection.selectInverse", "selection.rename",
  "selection.toggleLock", "selection.toggleVisibility", "selection.moveToArchive", "selection.copyStyle", "selection.pasteStyle",
  "selection.frameSelection", "selection.wrapInAutoLayout", "selection.group", "selection.ungroup",
  "selection.createComponent", "selection.detachInstance",
  "selection.bringForward", "selection.bringToFront", "selection.sendBackward", "selection.sendToBack", "selection.flipHorizontal",
  "selection.flipVertical",
  "selection.distributeHorizontal", "selection.distributeVertical",
  "arrange.align-left", "arrange.align-center", "arrange.align-right", "arrange.align-top", "arrange.align-middle", "arrange.align-bottom",
  "layout-grid-columns", "layout-grid-square", "layout-grid-none",
  "view.zoom100", "view.zoomFit", "view.zoomSelection", "view.nextFrame", "view.previousFrame", "zoom-in", "zoom-out",
  "toggle-preview", "toggle-ui", "toggle-sidebar", "toggle-inspector", "toggle-minimap", "panel-components", "panel-icons", "panel-tokens",
  "panel-export", "panel-proposals", "component-workbench",
  "selection.goToMainComponent", "selection.resetOverrides", "selection.makeColourToken",
  "copy-as-tailwind", "copy-as-prompt", "copy-as-expo", "copy-as-svg", "copy", "cut", "paste",
];

describe("editor command handlers", () => {
  it("all 74 ids are the menu's; all but copy, cut and paste are registered while the editor is there, and go with it", () => {
    const ids = Object.keys(EDITOR_ACTIONS);
    expect(ids).toHaveLength(74);
    expect(ids.filter((id) => !findMenuItem(id))).toEqual([]);
    const stop = registerMenuActions(editorMenuHandlers(editorTab(design())));
    expect(ids.filter((id) => !hasMenuAction(id))).toEqual(["copy", "cut", "paste"]);
    stop();
    expect(ids.filter((id) => hasMenuAction(id))).toEqual([]);
    expect(ids.filter((id) => EDITOR_ACTIONS[id].run)).toEqual(REAL);
  });

  it.each(Object.keys(EDITOR_ACTIONS).filter((id) => !REAL.includes(id) && !["copy", "cut", "paste"].includes(id)))(
    "%s says it is not available yet", (id) => {
      tab(["a"]);
      expect(runMenuAction(id)).toBe(true);
      expect(lastToast()).toBe(`${findMenuItem(id)!.label} is not available yet.`);
    },
  );

  it("rename: three layers start bulk renaming; one opens the sidebar and renames it", () => {
    const ctx = tab(["a", "b", "c"]);
    ctx.ui.setState({ sidebarHidden: true });
    runMenuAction("selection.rename");
    expect(ctx.ui.getState()).toMatchObject({ bulkRenaming: ["a", "b", "c"], renaming: null, sidebarHidden: true });
    ctx.ui.setState({ selection: ["b"], bulkRenaming: null });
    runMenuAction("selection.rename");
    expect(ctx.ui.getState()).toMatchObject({ bulkRenaming: null, renaming: "b", sidebarHidden: false });
  });

  it("undo and redo walk the history, and do nothing in a version preview", () => {
    const ctx = tab(["a"]);
    runMenuAction("selection.delete");
    expect(ctx.session.store.document().nodes.has("a")).toBe(false);
    ctx.ui.setState({ readOnly: { title: "v1", exit() {} } });
    runMenuAction("edit.undo");
    expect(ctx.session.store.document().nodes.has("a")).toBe(false);
    ctx.ui.setState({ readOnly: null });
    runMenuAction("edit.undo");
    expect(ctx.session.store.document().nodes.has("a")).toBe(true);
    runMenuAction("edit.redo");
    expect(ctx.session.store.document().nodes.has("a")).toBe(false);
  });

  it("toggle-preview does nothing read-only; editing commands wait while text is edited", () => {
    const ctx = tab(["a"]);
    ctx.ui.setState({ readOnly: { title: "v1", exit() {} } });
    runMenuAction("toggle-preview");
    expect(ctx.ui.getState().mode).toBe("design");
    ctx.ui.setState({ readOnly: null, editingText: "a" });
    runMenuAction("selection.delete");
    expect(ctx.session.store.document().nodes.has("a")).toBe(true);
    runMenuAction("toggle-preview");
    expect(ctx.ui.getState().mode).toBe("preview");
  });

  it("panels: hide both, then show both; the insert panel's tab toggles; an inspector section is shown and revealed", () => {
    const ctx = tab();
    runMenuAction("toggle-ui");
    expect(ctx.ui.getState()).toMatchObject({ sidebarHidden: true, inspectorHidden: true });
    runMenuAction("toggle-ui");
    expect(ctx.ui.getState()).toMatchObject({ sidebarHidden: false, inspectorHidden: false });
    runMenuAction("toggle-sidebar");
    runMenuAction("toggle-ui");
    expect(ctx.ui.getState()).toMatchObject({ sidebarHidden: true, inspectorHidden: true });
    runMenuAction("panel-components");
    expect(ctx.ui.getState().insertPanel).toBe("components");
    runMenuAction("panel-icons");
    expect(ctx.ui.getState().insertPanel).toBe("icons");
    runMenuAction("panel-icons");
    expect(ctx.ui.getState().insertPanel).toBeNull();
    runMenuAction("panel-tokens");
    expect([ctx.ui.getState().inspectorHidden, sectionReveal.getState()]).toEqual([false, { id: "tokens" }]);
    const shown = minimapShown.getState();
    runMenuAction("toggle-minimap");
    expect(minimapShown.getState()).toBe(!shown);
  });

  it("zoom-in at 40 % doubles about the centre; next frame selects the frame", () => {
    const ctx = tab();
    ctx.ui.setState({ viewport: { x: 0, y: 0, scale: 0.4 } });
    runMenuAction("zoom-in");
    expect(ctx.ui.getState().viewport.scale).toBeCloseTo(0.8, 9);
    runMenuAction("view.nextFrame");
    expect(ctx.ui.getState().selection).toEqual(["f1"]);
  });
});

describe("choosing a tool", () => {
  it("is ignored read-only, remembers a shape, forgets the hover; the image tool waits for its chooser", () => {
    const ctx = editorTab(design());
    ctx.ui.setState({ readOnly: { title: "v1", exit() {} } });
    chooseTool(ctx, "pen");
    expect(ctx.ui.getState().tool).toBe("select");
    ctx.ui.setState({ readOnly: null, hover: "a" });
    chooseTool(ctx, "star");
    expect([ctx.ui.getState().tool, ctx.ui.getState().hover, lastShape.getState()]).toEqual(["star", null, "star"]);
    chooseTool(ctx, "hand");
    expect(lastShape.getState()).toBe("star");
    chooseTool(ctx, "image");
    expect([ctx.ui.getState().tool, lastToast()]).toEqual(["hand", "Image is not available yet."]);
  });
});

describe("editor wiring", () => {
  it("the sidebar and inspector toggles read Show or Hide; removing the wiring removes the handlers", () => {
    const ctx = editorTab(design());
    const remove = installEditorWiring(ctx, null);
    expect(menuText.getState()).toMatchObject({ "toggle-sidebar": "Hide Sidebar", "toggle-inspector": "Hide Inspector" });
    ctx.ui.setState({ sidebarHidden: true });
    expect(menuText.getState()).toMatchObject({ "toggle-sidebar": "Show Sidebar", "toggle-inspector": "Hide Inspector" });
    ctx.ui.setState({ inspectorHidden: true });
    expect(menuText.getState()["toggle-inspector"]).toBe("Show Inspector");
    expect(Object.keys(menuActions.getState())).toHaveLength(77);
    remove();
    expect(Object.keys(menuActions.getState())).toHaveLength(0);
  });
});

describe("conditional registrations", () => {
  it("follow the predicate through changes of the UI store and of the history, and go when removed", () => {
    const ctx = editorTab(design());
    const remove = registerWhile(ctx, () => ctx.ui.getState().mode === "design" && ctx.session.store.document().nodes.has("a"), { "new-proposal-round": () => {} });
    expect(hasMenuAction("new-proposal-round")).toBe(true);
    ctx.ui.setState({ mode: "preview" });
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    ctx.ui.setState({ mode: "design" });
    ctx.session.history.apply({ label: "Delete", origin: "user", ops: [{ op: "remove", id: "a" }] });
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    ctx.session.history.undo();
    expect(hasMenuAction("new-proposal-round")).toBe(true);
    remove();
    expect(hasMenuAction("new-proposal-round")).toBe(false);
  });
});

describe("the focused text field first", () => {
  it("select all selects a focused field's text and says so; with no field focused it leaves the command to the design", () => {
    const field = document.body.appendChild(document.createElement("input"));
    field.value = "Header";
    expect(runInFocusedTextField("selection.selectAll")).toBe(false);
    field.focus();
    expect(runInFocusedTextField("selection.selectAll")).toBe(true);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 6]);
    field.remove();
    const checkbox = document.body.appendChild(document.createElement("input"));
    checkbox.type = "checkbox";
    checkbox.focus();
    expect(runInFocusedTextField("edit.undo")).toBe(false);
    checkbox.remove();
  });
});
