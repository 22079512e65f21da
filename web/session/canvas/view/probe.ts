// Under browser automation in the host, lets a driving test or benchmark reach the
// canvas on screen: the tab context of the canvas view mounted last. An automation
// session can already run any script in the page, so this grants nothing new.

import { hostPresent } from "../../../shell/env";
import type { TabContext } from "../../design/context";

const mounted: TabContext[] = [];
let installed = false;

function install(): void {
  if (installed || !hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  installed = true;
  Object.defineProperty(window, "__plovikCanvasProbe", {
    value: Object.freeze({ current: () => mounted[mounted.length - 1] ?? null }),
  });
}

/** Notes a mounted canvas view; gives the function that forgets it. */
export function noteMountedCanvas(context: TabContext): () => void {
  install();
  mounted.push(context);
  return () => {
    const at = mounted.lastIndexOf(context);
    if (at >= 0) mounted.splice(at, 1);
  };
}
