// What the benchmarks that drive a browser and the host window need, checked once with a clear
// message: headless Chromium, WebKitWebDriver, the built host and a display.
import { existsSync } from "node:fs";
import { resolve } from "node:path";

export const CHROMIUM = "/usr/bin/chromium";
export const DRIVER = process.env.WEBKIT_WEBDRIVER || "/usr/bin/WebKitWebDriver";

/** The host binary to drive; ends the process naming what is missing. */
export function requireBrowserAndHost(bench) {
  const repo = new URL("../../", import.meta.url);
  const hostBinary = process.env.PLOVIK_BINARY ?? resolve(repo.pathname, process.env.BUILD ?? "build", "plovik");
  for (const [present, what] of [
    [existsSync(CHROMIUM), CHROMIUM],
    [existsSync(DRIVER), DRIVER],
    [existsSync(hostBinary), `the built host ${hostBinary} (run make first)`],
    [Boolean(process.env.DISPLAY), `a display (bench/${bench} starts Xvfb when xvfb-run is installed)`],
  ]) {
    if (!present) {
      console.error(`The ${bench} benchmark needs ${what}.`);
      process.exit(1);
    }
  }
  return hostBinary;
}
