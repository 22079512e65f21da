import { describe, expect, it } from "vitest";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { hostBinary as binary, hostWithDesignFolder, missingForHost } from "../../test-support/host";
import { skeletonDocument, skeletonPage } from "../../session/design/skeleton";
import { lockToolServerPort } from "../../test-support/tool-server-port";

// An agent takes a screenshot of a screen it made and exports it as a file, through the tool
// server into the real host window: the screen renders in the host's export view.
const companion = resolve(binary, "..", "plovik-sidecars");
const missing = missingForHost("the screenshot tests in the host window", [[existsSync(companion), `the companion ${companion}`]]);
const MCP = "http://127.0.0.1:7600/mcp";

type Content = Array<{ type: string; text?: string; data?: string; mimeType?: string }>;

async function waitForHealth(token: string, status: string, ms = 60_000): Promise<void> {
  const until = Date.now() + ms;
  for (;;) {
    try {
      const answer = await fetch("http://127.0.0.1:7600/health", { headers: { Authorization: `Bearer ${token}` } });
      if (answer.ok && (await answer.json()).status === status) return;
    } catch {
      // Not listening yet.
    }
    if (Date.now() > until) throw new Error(`The tool server did not answer "${status}" within ${ms} ms.`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Width and height from a PNG's header. */
function pngSize(bytes: Buffer): { width: number; height: number } {
  expect([...bytes.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

const SCREEN = `const s = AddScreen("Shot Screen", '<main className="flex flex-col gap-6 bg-amber-100 p-12"><h1 data-name="Title" className="text-6xl font-bold text-blue-700">Pictures from WebKit</h1><button data-name="Go" className="w-fit rounded-xl bg-emerald-600 px-8 py-4 text-2xl text-white hover:bg-red-600">Go</button></main>', {width: 800, height: 500})
Screenshot(s)
Screenshot("Go", {scale: 2, state: "hover"})
s.component`;

describe.skipIf(missing.length > 0)("screenshots through the tool server in the host window", () => {
  it("answers an agent's Screenshot with PNG pictures drawn by the host, and writes Export files into Downloads", { timeout: 300_000 }, async () => {
    const release = await lockToolServerPort();
    const { harness, home, folder } = await hostWithDesignFolder();
    const token = "7a".repeat(32);
    const server = spawn(companion, ["mcp-http"], {
      env: { ...process.env, ...home.env, PORT: "7600", PLOVIK_MCP_AUTH_TOKEN: token, PLOVIK_MCP_CORS_ORIGIN: "plovik-app://localhost", PLOVIK_MCP_TCP: "1", PLOVIK_MCP_APP_TIMEOUT_MS: "150000", PLOVIK_MCP_COMPAT: "native" },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    server.stderr!.on("data", (d) => (stderr += String(d)));
    const file = join(folder, "shots.html");
    writeFileSync(file, skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Shots" } }));
    let session: Awaited<ReturnType<typeof harness.startHost>> | null = null;
    const client = new Client({ name: "plovik-e2e-shots", version: "1.0.0" });
    try {
      await waitForHealth(token, "no_app");
      await client.connect(new StreamableHTTPClientTransport(new URL(MCP), { requestInit: { headers: { Authorization: `Bearer ${token}` } } }));
      session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
      await session.waitFor("return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && !!window.__plovikToolServer;", 120_000);
      expect((await session.run("return await window.__plovikToolServer.start();")).value).toEqual({ ok: true });
      await waitForHealth(token, "ok");

      const made = await client.callTool({ name: "execute", arguments: { input: SCREEN } }, undefined, { timeout: 170_000 });
      const content = (made as { content: Content }).content;
      const text = content.filter((c) => c.type === "text").map((c) => c.text).join("\n");
      expect(made.isError, text).not.toBe(true);
      const pictures = content.filter((c) => c.type === "image");
      expect(pictures.map((p) => p.mimeType), text).toEqual(["image/png", "image/png"]);
      const [screen, button] = pictures.map((p) => Buffer.from(p.data!, "base64"));
      const shots = process.env.PLOVIK_E2E_SHOTS ?? home.root;
      writeFileSync(join(shots, "agent-screenshot-screen.png"), screen);
      writeFileSync(join(shots, "agent-screenshot-button-hover.png"), button);
      // The screen at scale 1 is its own size; the button at scale 2 is a small part of it, twice as large.
      expect(pngSize(screen)).toEqual({ width: 800, height: 500 });
      const b = pngSize(button);
      expect(b.width).toBeGreaterThan(100);
      expect(b.width).toBeLessThan(800);
      expect(b.height).toBeLessThan(300);
      expect(text).toContain("Took a screenshot of ShotScreen");
      expect(text).toContain("Took a screenshot of “Go” in the hover state");

      const exported = await client.callTool({ name: "execute", arguments: { input: 'await Export("ShotScreen", "png", "Plovik exports", {scale: 2})' } }, undefined, { timeout: 170_000 });
      const exportText = (exported as { content: Content }).content.map((c) => c.text ?? "").join("\n");
      expect(exported.isError, exportText).not.toBe(true);
      const answer = JSON.parse(exportText) as { value: { folder: string; files: string[] }; exports: Array<{ path: string; mimeType: string; size: number }> };
      expect(answer.value.folder.startsWith(home.root)).toBe(true);
      expect(answer.exports).toHaveLength(1);
      const written = readFileSync(answer.exports[0].path);
      expect(written.length).toBe(answer.exports[0].size);
      expect(pngSize(written)).toEqual({ width: 1600, height: 1000 });

      const refused = await client.callTool({ name: "execute", arguments: { input: 'await Export("ShotScreen", "png", "/tmp")' } });
      expect((refused as { content: Content }).content.map((c) => c.text).join("\n")).toContain('Export: the folder "/tmp" cannot be used: it is outside your home folder and your Downloads folder.');
    } catch (error) {
      const log = session ? await session.run("return window.__plovikShellProbe && window.__plovikShellProbe.log().filter((e) => e.level !== 'debug').slice(-30);").then((r) => r.value, () => null) : null;
      throw new Error(`${error instanceof Error ? error.message : String(error)}\npage log:\n${JSON.stringify(log)}\nserver stderr:\n${stderr.replaceAll(token, "<token>")}`);
    } finally {
      await client.close().catch(() => {});
      await session?.stop();
      server.kill("SIGTERM");
      home.remove();
      release();
    }
  });
});
