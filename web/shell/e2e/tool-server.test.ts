import { describe, expect, it } from "vitest";
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { testHostBinary as binary, loadHarness, missingForHost } from "../../test-support/host";
import { lockToolServerPort } from "../../test-support/tool-server-port";

// The page in the real host window reaches the local tool server on its fixed port, and only that
// port of this computer. Port 7600 is shared: the test holds the port's lock while it uses it.
const companion = resolve(__dirname, "../../../", process.env.BUILD ?? "build", "plovik-sidecars");
const missing = missingForHost("the tool server tests in the host window", [[existsSync(companion), "the companion (plovik-sidecars)"]], binary);
const token = "5".repeat(64);

/** The tool server on 7600; resolves once it listens, with its standard error so far. */
async function startServer(data: string): Promise<{ child: ChildProcessWithoutNullStreams; stderr: () => string }> {
  const child = spawn(companion, ["mcp-http"], {
    env: { ...process.env, PORT: "7600", XDG_DATA_HOME: data, PLOVIK_MCP_AUTH_TOKEN: token, PLOVIK_MCP_CORS_ORIGIN: "plovik-app://localhost" },
  });
  let err = "";
  await new Promise<void>((ok, fail) => {
    child.stderr.on("data", (chunk) => {
      err += String(chunk);
      if (err.includes("listening on http://127.0.0.1:7600")) ok();
    });
    child.on("exit", (code) => fail(new Error(`the tool server ended with ${code}: ${err}`)));
  });
  return { child, stderr: () => err };
}

describe.skipIf(missing.length > 0)("tool server from the host window", () => {
  it("reaches the tool server and its automation socket, and no other port of this computer", async () => {
    const release = await lockToolServerPort();
    const data = mkdtempSync(join(tmpdir(), "plovik-tool-server-"));
    const other = createServer((_, res) => res.writeHead(200, { "Access-Control-Allow-Origin": "*" }).end("reached"));
    await new Promise<void>((ok) => other.listen(0, "127.0.0.1", ok));
    const otherPort = (other.address() as AddressInfo).port;
    const server = await startServer(data);
    const harness = await loadHarness();
    const home = harness.makeHome();
    const session = await harness.startHost({ plovik: binary, home });
    try {
      await session.waitFor("return !!window.__plovikShellProbe;");
      const seen = await session.run(`
        const health = () => fetch("http://127.0.0.1:7600/health", { headers: { Authorization: "Bearer ${token}" } }).then((r) => r.json());
        const before = await health();
        const socket = new WebSocket("ws://127.0.0.1:7600");
        await new Promise((ok, fail) => { socket.onopen = ok; socket.onerror = () => fail(new Error("no socket")); });
        socket.send(JSON.stringify({ type: "register", token: "${token}" }));
        let after = before;
        for (let i = 0; i < 200 && after.status !== "ok"; i++) { await new Promise((ok) => setTimeout(ok, 25)); after = await health(); }
        const other = await fetch("http://127.0.0.1:${otherPort}/").then((r) => r.status, (e) => "refused: " + e.name);
        socket.close(1000);
        return { before: before.status, after: after.status, other };`);
      expect(seen.value).toEqual({ before: "no_app", after: "ok", other: expect.stringMatching(/^refused/) });
      expect(server.stderr()).toContain("An editor window registered.");
    } finally {
      await session.stop();
      home.remove();
      server.child.kill();
      other.close();
      rmSync(data, { recursive: true, force: true });
      release();
    }
  }, 180_000);
});
