// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeToast, toastStore } from "./kit/toasts";
import { setLogSink, type LogEntry } from "./log";
import { provideShellServices } from "./services";
import { installContextMenuHandler, installFileDropTarget, installNavigationKeys, provideContextMenu } from "./window-life";

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).forEach((s) => s());
  document.body.innerHTML = "";
  setLogSink(null);
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

function key(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

describe("navigation keys", () => {
  it("stops Backspace and history keys outside text fields only", () => {
    stops.push(installNavigationKeys());
    const input = document.createElement("input");
    document.body.append(input);
    expect(key(document.body, { key: "Backspace" }).defaultPrevented).toBe(true);
    expect(key(document.body, { key: "BrowserBack" }).defaultPrevented).toBe(true);
    expect(key(input, { key: "Backspace" }).defaultPrevented).toBe(false);
    expect(key(document.body, { key: "Backspace", ctrlKey: true }).defaultPrevented).toBe(false);
    expect(key(document.body, { key: "ArrowLeft", altKey: true }).defaultPrevented).toBe(true);
  });
});

describe("context menus", () => {
  it("leaves text fields to the browser and runs the provider of a surface", () => {
    stops.push(installContextMenuHandler());
    document.body.innerHTML = '<input id="t" type="text"><div data-context-menu="layers"><span id="row">Row</span></div><p id="plain">x</p>';
    const seen: string[] = [];
    stops.push(provideContextMenu("layers", (_e, el) => seen.push(el.getAttribute("data-context-menu")!)));
    const menu = (id: string) => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(menu("t")).toBe(false);
    expect(menu("row")).toBe(true);
    expect(menu("plain")).toBe(true);
    expect(seen).toEqual(["layers"]);
  });
});

describe("file drop target", () => {
  function drop(files: File[]) {
    const event = new Event("drop", { bubbles: true, cancelable: true }) as DragEvent;
    Object.defineProperty(event, "dataTransfer", { value: { types: ["Files"], files } });
    window.dispatchEvent(event);
    return event;
  }

  it("says so without an opener, hands files to it, and shows a failure as a sentence", async () => {
    stops.push(installFileDropTarget());
    const file = new File(["<html>"], "Card.html");
    expect(drop([file]).defaultPrevented).toBe(true);
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Opening dropped files is not available yet."]);
    const opened: File[][] = [];
    stops.push(provideShellServices({ openDroppedFiles: (files) => void opened.push(files) }));
    drop([file]);
    await new Promise((r) => setTimeout(r, 0));
    expect(opened).toEqual([[file]]);
    stops.push(provideShellServices({ openDroppedFiles: () => Promise.reject(new Error("bad")) }));
    drop([file]);
    await new Promise((r) => setTimeout(r, 0));
    expect(toastStore.getState().toasts.map((t) => t.title)).toContain("Could not open the dropped files");
  });
});
