// A WebDriver session starts the host through WebKitWebDriver and controls its editor window.
import assert from "node:assert/strict";
import { makeHome, plovikFromArgs, runCases, runFile, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;
await runFile("webdriver", { home, current: () => session }, async () => {
  return runCases("webdriver", [
    ["the session's window shows the app page titled Plovik", async () => {
      session = await startHost({ plovik, home });
      assert.equal(await session.title(), "Plovik");
      // The page may rewrite its own address; it stays on the app's origin.
      assert.match(await session.request("GET", "/url"), /^plovik-app:\/\/localhost\//);
      const handles = await session.request("GET", "/window/handles");
      assert.equal(handles.length, 1);
      const got = await session.run("return [navigator.webdriver, window.__PLOVIK_INTERNALS__.metadata.currentWindow.label];");
      assert.deepEqual(got.value, [true, "main"]);
    }],
  ]);
});
