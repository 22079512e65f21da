// The harness's own host start, against a stand-in driver: a start whose automation port another
// host took first is made again, and any other failed start is reported as it is.
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const dir = mkdtempSync(join(tmpdir(), "plovik-stand-in-driver-"));
const driver = join(dir, "driver.mjs");
// Serves what the harness asks of WebKitWebDriver. Its behaviour comes from FAKE_DRIVER_MODE, and
// each start is counted in FAKE_DRIVER_STARTS.
writeFileSync(driver, `#!/usr/bin/env node
import { appendFileSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
const port = Number(process.argv.find((a) => a.startsWith("--port=")).slice(7));
appendFileSync(process.env.FAKE_DRIVER_STARTS, "start\\n");
const starts = readFileSync(process.env.FAKE_DRIVER_STARTS, "utf8").trim().split("\\n").length;
const mode = process.env.FAKE_DRIVER_MODE;
const answer = (res, code, value) => { res.writeHead(code, { "Content-Type": "application/json" }); res.end(JSON.stringify({ value })); };
createServer((req, res) => {
  if (req.url === "/status") return answer(res, 200, { ready: true });
  if (req.method === "POST" && req.url === "/session") {
    if (mode === "refused") return answer(res, 500, { error: "session not created" });
    if (mode === "port-taken-once" && starts === 1) {
      process.stderr.write("** (plovik:1): WARNING **: Failed to start remote inspector server on 127.0.0.1:4242: Error binding to address 127.0.0.1:4242: Address already in use\\n");
      return;
    }
    return answer(res, 200, { sessionId: "s1", capabilities: {} });
  }
  if (req.url === "/session/s1/execute/async") return answer(res, 200, { value: true });
  return answer(res, 200, null);
}).listen(port, "127.0.0.1");
`);
chmodSync(driver, 0o755);
process.env.WEBKIT_WEBDRIVER = driver;
const { makeHome, runCases, runFile, startHost } = await import("./harness.mjs");

const home = makeHome();
let session;
const starts = join(dir, "starts");
const started = (mode) => {
  writeFileSync(starts, "");
  return startHost({ plovik: "/bin/true", home, env: { FAKE_DRIVER_MODE: mode, FAKE_DRIVER_STARTS: starts } });
};
const count = () => readFileSync(starts, "utf8").trim().split("\n").filter(Boolean).length;

await runFile("harness", { home, current: () => session }, async () => {
  try {
    return await runCases("harness", [
      ["a start whose automation port was taken is made again, at once", async () => {
        const before = Date.now();
        session = await started("port-taken-once");
        assert.equal(count(), 2);
        assert.ok(Date.now() - before < 30_000, "the lost port should end the first try at once, not by the session's time limit");
        await session.stop();
        session = null;
      }],
      ["a start the driver refuses is not made again", async () => {
        await assert.rejects(started("refused"), /no session/);
        assert.equal(count(), 1);
      }],
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
