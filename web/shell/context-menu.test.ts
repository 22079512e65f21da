// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import {
  handleContextMenu, installContextMenuRouting, installNavigationKeyGuard, isEditableText, menuEntriesFor, registerMenuSurface,
  routeContextMenu, type ContextMenuEntry,
} from "./context-menu";

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).forEach((s) => s());
  document.body.innerHTML = "";
  window.getSelection()?.removeAllRanges();
});

const byId = (id: string) => document.getElementById(id)!;

function menuEvent(target: EventTarget, prevented = false): MouseEvent {
  const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 5, clientY: 7 });
  if (prevented) event.preventDefault();
  Object.defineProperty(event, "target", { value: target });
  return event;
}

describe("editable text", () => {
  it.each([
    ["<input>", true],
    ['<input type="">', true],
    ['<input type="TEXT">', true],
    ['<input type="search">', true],
    ['<input type="number">', true],
    ['<input type="password">', true],
    ['<input type="checkbox">', false],
    ['<input type="range">', false],
    ['<input type="button">', false],
    ["<textarea></textarea>", true],
    ["<select></select>", false],
    ["<div>plain</div>", false],
  ])("%s is editable text: %s", (html, editable) => {
    document.body.innerHTML = html;
    expect(isEditableText(document.body.firstElementChild)).toBe(editable);
  });

  it("takes content-editable elements and refuses what is not an element", () => {
    const div = document.createElement("div");
    // jsdom has no layout, so it never works out isContentEditable by itself.
    Object.defineProperty(div, "isContentEditable", { value: true });
    expect(isEditableText(div)).toBe(true);
    expect(isEditableText(document.createTextNode("x"))).toBe(false);
    expect(isEditableText(null)).toBe(false);
    expect(isEditableText(window)).toBe(false);
  });
});

describe("routing a context menu", () => {
  const page = () => {
    document.body.innerHTML = `<input id="field"><div data-context-menu="layers"><span id="row">Row</span><input id="inner"></div>
      <div data-context-menu=""><span id="blank">x</span></div><p id="text">Some selected words</p><p id="plain">Plain</p>`;
  };

  it.each([
    ["a press whose default was prevented", "row", true, { kind: "own" }],
    ["a text field", "field", false, { kind: "text" }],
    ["a text field inside a surface", "inner", false, { kind: "text" }],
    ["an element under a surface", "row", false, { kind: "surface", surface: "layers" }],
    ["an element under an empty surface id", "blank", false, { kind: "none" }],
    ["an element with no surface", "plain", false, { kind: "none" }],
  ])("%s", (_what, id, prevented, route) => {
    page();
    const got = routeContextMenu(menuEvent(byId(id), prevented), window.getSelection());
    expect(got).toMatchObject(route);
    if (got.kind === "surface") expect(got.element).toBe(byId(id).closest("[data-context-menu]"));
  });

  it("sends a press on selected text to the text menu, and on text outside the selection to nothing", () => {
    page();
    const range = document.createRange();
    range.setStart(byId("text").firstChild!, 5);
    range.setEnd(byId("text").firstChild!, 13);
    window.getSelection()!.addRange(range);
    expect(routeContextMenu(menuEvent(byId("text")), window.getSelection())).toEqual({ kind: "text" });
    expect(routeContextMenu(menuEvent(byId("plain")), window.getSelection())).toEqual({ kind: "none" });
    expect(routeContextMenu(menuEvent(document.createTextNode("x")), window.getSelection())).toEqual({ kind: "none" });
  });
});

describe("handling a context menu", () => {
  const entries: ContextMenuEntry[] = [{ label: "Rename", run: () => {} }, { type: "separator" }, { label: "Delete", run: () => {} }];

  function handled(id: string, withText: boolean) {
    const shown: { text: number; items: Array<{ entries: ContextMenuEntry[]; at: { x: number; y: number } }> } = { text: 0, items: [] };
    const event = menuEvent(byId(id));
    handleContextMenu(event, window, {
      ...(withText ? { showText: () => void shown.text++ } : {}),
      showItems: (e, at) => void shown.items.push({ entries: e, at }),
    });
    return { prevented: event.defaultPrevented, ...shown };
  }

  it("shows a surface's entries natively, nothing for an empty provider, and never the web view's menu", () => {
    document.body.innerHTML = '<div data-context-menu="rows"><b id="row">r</b></div><div data-context-menu="empty"><b id="none">n</b></div><p id="plain">p</p>';
    stops.push(registerMenuSurface("rows", () => entries), registerMenuSurface("empty", () => []));
    expect(handled("row", false)).toEqual({ prevented: true, text: 0, items: [{ entries, at: { x: 5, y: 7 } }] });
    expect(handled("none", false)).toEqual({ prevented: true, text: 0, items: [] });
    expect(handled("plain", false)).toEqual({ prevented: true, text: 0, items: [] });
  });

  it("leaves editable text to the web view where the host has no text menu, and shows the host's where it has one", () => {
    document.body.innerHTML = '<input id="field">';
    expect(handled("field", false)).toEqual({ prevented: false, text: 0, items: [] });
    expect(handled("field", true)).toEqual({ prevented: true, text: 1, items: [] });
  });

  it("installs on a window and leaves presses a handler already took", () => {
    document.body.innerHTML = '<div data-context-menu="rows"><b id="row">r</b></div>';
    stops.push(registerMenuSurface("rows", () => entries));
    const shown: ContextMenuEntry[][] = [];
    stops.push(installContextMenuRouting(window, { showItems: (e) => void shown.push(e) }));
    const own = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    byId("row").addEventListener("contextmenu", (e) => e.preventDefault(), { once: true });
    byId("row").dispatchEvent(own);
    expect(shown).toEqual([]);
    const routed = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    byId("row").dispatchEvent(routed);
    expect(routed.defaultPrevented).toBe(true);
    expect(shown).toEqual([entries]);
  });

  it("keeps a newer registration when an older one of the same id is removed", () => {
    const el = document.createElement("div");
    const removeOld = registerMenuSurface("s", () => [{ label: "Old", run: () => {} }]);
    stops.push(registerMenuSurface("s", () => entries));
    removeOld();
    expect(menuEntriesFor("s", el)).toBe(entries);
    expect(menuEntriesFor("nobody", el)).toEqual([]);
  });
});

describe("navigation key guard", () => {
  type Where = "browser" | "linux host" | "mac host";
  const options: Record<Where, { host: boolean; mac: boolean }> = {
    browser: { host: false, mac: false },
    "linux host": { host: true, mac: false },
    "mac host": { host: true, mac: true },
  };
  // [keys, stopped in the browser, in the Linux host, in the Mac host]
  const table: Array<[string, KeyboardEventInit, boolean, boolean, boolean]> = [
    ["BrowserBack", { key: "BrowserBack" }, true, true, true],
    ["BrowserForward", { key: "BrowserForward" }, true, true, true],
    ["Backspace", { key: "Backspace" }, true, true, true],
    ["Shift+Backspace", { key: "Backspace", shiftKey: true }, true, true, true],
    ["Ctrl+Backspace", { key: "Backspace", ctrlKey: true }, false, false, false],
    ["Alt+Backspace", { key: "Backspace", altKey: true }, false, false, false],
    ["Cmd+Backspace", { key: "Backspace", metaKey: true }, false, false, false],
    ["Alt+ArrowLeft", { key: "ArrowLeft", altKey: true }, false, true, false],
    ["Alt+ArrowRight", { key: "ArrowRight", altKey: true }, false, true, false],
    ["Alt+Shift+ArrowLeft", { key: "ArrowLeft", altKey: true, shiftKey: true }, false, true, false],
    ["Ctrl+Alt+ArrowLeft", { key: "ArrowLeft", altKey: true, ctrlKey: true }, false, false, false],
    ["Alt+[", { key: "[", altKey: true }, false, false, false],
    ["Cmd+ArrowLeft", { key: "ArrowLeft", metaKey: true }, false, false, true],
    ["Cmd+[", { key: "[", metaKey: true }, false, false, true],
    ["Cmd+]", { key: "]", metaKey: true }, false, false, true],
    ["Cmd+Alt+ArrowLeft", { key: "ArrowLeft", metaKey: true, altKey: true }, false, false, false],
    ["ArrowLeft", { key: "ArrowLeft" }, false, false, false],
  ];

  function pressed(where: Where, target: EventTarget, init: KeyboardEventInit): boolean {
    const stop = installNavigationKeyGuard(window, options[where]);
    try {
      const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    } finally {
      stop();
    }
  }

  it.each(table)("%s", (_name, init, browser, linux, mac) => {
    expect(pressed("browser", document.body, init)).toBe(browser);
    expect(pressed("linux host", document.body, init)).toBe(linux);
    expect(pressed("mac host", document.body, init)).toBe(mac);
  });

  it("leaves every key to typing places", () => {
    document.body.innerHTML = '<input id="i" type="checkbox"><textarea id="t"></textarea><select id="s"></select>';
    for (const id of ["i", "t", "s"]) {
      for (const [, init] of table) {
        for (const where of Object.keys(options) as Where[]) expect(pressed(where, byId(id), init)).toBe(false);
      }
    }
  });

  it("guards the window it was installed on, a frame's included, and stops when removed", () => {
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const win = frame.contentWindow! as typeof window;
    const stop = installNavigationKeyGuard(win, { host: true, mac: false });
    const press = () => {
      const event = new win.KeyboardEvent("keydown", { key: "ArrowLeft", altKey: true, bubbles: true, cancelable: true });
      win.document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press()).toBe(true);
    stop();
    expect(press()).toBe(false);
  });
});
