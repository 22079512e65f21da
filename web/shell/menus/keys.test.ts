// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { registerMenuActions } from "./actions";
import { ignoreInTextField, installMenuShortcuts, isTypingTarget, keyWasHandled, markKeyHandled } from "./keys";

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).reverse().forEach((s) => s());
  document.body.innerHTML = "";
});

function element(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  document.body.append(host);
  return host.querySelector("[data-at]") ?? (host.firstElementChild as HTMLElement);
}

function press(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, composed: true, ...init });
  target.dispatchEvent(event);
  return event;
}

describe("the text-field rule for menu shortcuts", () => {
  const fields: Array<[string, string, boolean]> = [
    ["a text input", `<input data-at>`, true],
    ["a search input", `<input type="search" data-at>`, true],
    ["a number input", `<input type="number" data-at>`, true],
    ["a text area", `<textarea data-at></textarea>`, true],
    ["content-editable", `<div contenteditable="true" data-at></div>`, true],
    ["a checkbox", `<input type="checkbox" data-at>`, false],
    ["a range", `<input type="range" data-at>`, false],
    ["a button", `<button data-at></button>`, false],
    ["a select", `<select data-at></select>`, false],
    ["the page", `<div data-at></div>`, false],
  ];
  const presses: Array<[string, KeyboardEventInit, boolean]> = [
    // [press, event, still fires inside a text entry]
    ["Ctrl+S", { key: "s", code: "KeyS", ctrlKey: true }, true],
    ["Cmd+S", { key: "s", code: "KeyS", metaKey: true }, true],
    ["Ctrl+Shift+K", { key: "K", code: "KeyK", ctrlKey: true, shiftKey: true }, true],
    ...["A", "C", "X", "V", "Z", "Y"].map((k): [string, KeyboardEventInit, boolean] => [`Ctrl+${k}`, { key: k.toLowerCase(), code: `Key${k}`, ctrlKey: true }, false]),
    ["Cmd+Shift+Z", { key: "z", code: "KeyZ", metaKey: true, shiftKey: true }, false],
    ["N", { key: "n", code: "KeyN" }, false],
    ["Alt+A", { key: "å", code: "KeyA", altKey: true }, false],
    ["Shift+]", { key: "}", code: "BracketRight", shiftKey: true }, false],
    ["Backspace", { key: "Backspace", code: "Backspace" }, false],
  ];
  it.each(fields)("in %s", (_, html, textEntry) => {
    const target = element(html);
    for (const [name, init, firesInField] of presses) {
      const event = new KeyboardEvent("keydown", init);
      Object.defineProperty(event, "target", { value: target });
      expect([name, ignoreInTextField(event)]).toEqual([name, textEntry && !firesInField]);
    }
  });

  it("looks at the innermost target inside a shadow root", () => {
    const outer = element(`<div data-at></div>`);
    const input = document.createElement("input");
    outer.attachShadow({ mode: "open" }).append(input);
    let ignored: boolean | null = null;
    window.addEventListener("keydown", (e) => (ignored = ignoreInTextField(e)), { once: true });
    press(input, { key: "n", code: "KeyN" });
    expect(ignored).toBe(true);
  });
});

describe("the typing-target rule for canvas keys", () => {
  it.each([
    [`<input type="checkbox" data-at>`, true],
    [`<select data-at></select>`, true],
    [`<textarea data-at></textarea>`, true],
    [`<div contenteditable="true" data-at></div>`, true],
    [`<div role="dialog"><button data-at></button></div>`, true],
    [`<div role="alertdialog"><span data-at></span></div>`, true],
    [`<ul role="menu"><li data-at></li></ul>`, true],
    [`<ul role="listbox"><li data-at></li></ul>`, true],
    [`<div role="toolbar"><button data-at></button></div>`, false],
    [`<div data-at></div>`, false],
  ])("%s is a typing target: %s", (html, typing) => {
    expect(isTypingTarget(element(html))).toBe(typing);
  });

  it("takes the document and the window as no typing target", () => {
    expect(isTypingTarget(document)).toBe(false);
    expect(isTypingTarget(window)).toBe(false);
  });
});

const BINDINGS: Record<string, string> = {
  save: "$mod+KeyS",
  "selection.selectInverse": "$mod+Shift+KeyA",
  "view.nextFrame": "KeyN",
  "selection.bringToFront": "BracketRight",
  "arrange.align-left": "Alt+KeyA",
  "selection.delete": "Backspace",
  "layout-grids": "Control+KeyG",
};

describe("menu shortcuts bound by the page", () => {
  it("in a browser: binds registered ids, follows the registry, and skips repeats, composing and text fields", () => {
    const ran: string[] = [];
    const first = registerMenuActions({ save: () => ran.push("first") });
    const second = registerMenuActions({ save: () => ran.push("second"), "view.nextFrame": () => ran.push("next") });
    stops.push(first, installMenuShortcuts({ bindingOf: (id) => BINDINGS[id], inHost: false }));
    const input = element(`<input data-at>`);
    expect(press(document.body, { key: "s", code: "KeyS", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press(document.body, { key: "s", code: "KeyS", ctrlKey: true, repeat: true }).defaultPrevented).toBe(false);
    expect(press(document.body, { key: "s", code: "KeyS", ctrlKey: true, isComposing: true }).defaultPrevented).toBe(false);
    expect(press(document.body, { key: "s", code: "KeyS" }).defaultPrevented).toBe(false);
    expect(press(input, { key: "s", code: "KeyS", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press(input, { key: "n", code: "KeyN" }).defaultPrevented).toBe(false);
    expect(press(document.body, { key: "n", code: "KeyN" }).defaultPrevented).toBe(true);
    expect(press(document.body, { key: "N", code: "KeyN", shiftKey: true }).defaultPrevented).toBe(false);
    expect(ran).toEqual(["second", "second", "next"]);
    second();
    press(document.body, { key: "s", code: "KeyS", ctrlKey: true });
    press(document.body, { key: "n", code: "KeyN" });
    expect(ran).toEqual(["second", "second", "next", "first"]);
  });

  it("in the host page: binds only the shortcuts without Control, which the native menu cannot catch", () => {
    const ran: string[] = [];
    const ids = Object.keys(BINDINGS);
    stops.push(registerMenuActions(Object.fromEntries(ids.map((id) => [id, () => ran.push(id)]))));
    stops.push(installMenuShortcuts({ bindingOf: (id) => BINDINGS[id], inHost: true, modControl: true }));
    press(document.body, { key: "s", code: "KeyS", ctrlKey: true });
    press(document.body, { key: "A", code: "KeyA", ctrlKey: true, shiftKey: true });
    press(document.body, { key: "g", code: "KeyG", ctrlKey: true });
    press(document.body, { key: "n", code: "KeyN" });
    press(document.body, { key: "]", code: "BracketRight" });
    press(document.body, { key: "å", code: "KeyA", altKey: true });
    press(document.body, { key: "Backspace", code: "Backspace" });
    expect(ran).toEqual(["view.nextFrame", "selection.bringToFront", "arrange.align-left", "selection.delete"]);
  });

  it("runs a press another route has handled by no second route, and marks the ones it runs", () => {
    const ran: string[] = [];
    stops.push(registerMenuActions({ "view.nextFrame": () => ran.push("menu") }));
    // The canvas keys' route, bound before the menu shortcuts on the same window.
    const canvasKey = (event: KeyboardEvent) => {
      if (event.code !== "KeyN" || keyWasHandled(event)) return;
      markKeyHandled(event);
      ran.push("canvas");
    };
    window.addEventListener("keydown", canvasKey);
    stops.push(() => window.removeEventListener("keydown", canvasKey));
    stops.push(installMenuShortcuts({ bindingOf: (id) => BINDINGS[id], inHost: false }));
    press(document.body, { key: "n", code: "KeyN" });
    expect(ran).toEqual(["canvas"]);

    // The other order: the menu shortcut runs first, and a canvas key bound after it sees the mark.
    ran.length = 0;
    const lateCanvas = (event: KeyboardEvent) => {
      if (!keyWasHandled(event)) ran.push("late canvas");
    };
    window.removeEventListener("keydown", canvasKey);
    window.addEventListener("keydown", lateCanvas);
    stops.push(() => window.removeEventListener("keydown", lateCanvas));
    const event = press(document.body, { key: "n", code: "KeyN" });
    expect(ran).toEqual(["menu"]);
    expect(keyWasHandled(event)).toBe(true);
  });
});
