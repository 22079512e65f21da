// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeToast, toastStore } from "./kit/toasts";
import { setLogSink, type LogEntry } from "./log";
import { provideShellServices } from "./services";
import { installFileDropTarget } from "./window-life";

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
