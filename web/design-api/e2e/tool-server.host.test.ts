import { describe, expect, it } from "vitest";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { hostBinary as binary, hostWithDesignFolder, missingForHost } from "../../test-support/host";
import { skeletonDocument, skeletonPage } from "../../session/design/skeleton";
import { lockToolServerPort } from "../../test-support/tool-server-port";

// An agent on the tool server adds a screen to the design in the real host window, over HTTP with
// the MCP SDK and through mcp-stdio; each call is one history entry that one undo removes.
const companion = resolve(binary, "..", "plovik-sidecars");
const missing = missingForHost("the tool server tests in the host window", [[existsSync(companion), `the companion ${companion}`]]);
const MCP = "http://127.0.0.1:7600/mcp";

const textOf = (result: unknown) => ((result as { content: Array<{ text: string }> }).content ?? []).map((c) => c.text).join("\n");

async function waitForHealth(token: string, status: string, ms = 30_000): Promise<void> {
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

const AGENT_STEP = `
  const { session } = window.__plovikCanvasProbe.current();
  const done = session.history.steps().done;
  const doc = session.store.document();
  return { last: done.length ? done[done.length - 1].label : null, count: done.length, components: [...doc.components.keys()], items: doc.pages[0].items.length };`;

describe.skipIf(missing.length > 0)("the tool server with the host window", () => {
  it("takes agent calls over HTTP and mcp-stdio into the window, one undo each", { timeout: 240_000 }, async () => {
    const release = await lockToolServerPort();
    const { harness, home, folder } = await hostWithDesignFolder();
    const token = "5e".repeat(32);
    const server = spawn(companion, ["mcp-http"], {
      env: { ...process.env, ...home.env, PORT: "7600", PLOVIK_MCP_AUTH_TOKEN: token, PLOVIK_MCP_CORS_ORIGIN: "plovik-app://localhost", PLOVIK_MCP_TCP: "1", PLOVIK_MCP_APP_TIMEOUT_MS: "30000", PLOVIK_MCP_COMPAT: "native" },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    server.stderr!.on("data", (d) => (stderr += String(d)));
    const file = join(folder, "agent.html");
    writeFileSync(file, skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Agent target" } }));
    let session: Awaited<ReturnType<typeof harness.startHost>> | null = null;
    const client = new Client({ name: "plovik-e2e", version: "1.0.0" });
    try {
      await waitForHealth(token, "no_app");
      const discovery = JSON.parse(readFileSync(join(home.env.XDG_DATA_HOME, "Plovik", "mcp.json"), "utf8"));
      expect(discovery.authToken).toBe(token);

      await client.connect(new StreamableHTTPClientTransport(new URL(MCP), { requestInit: { headers: { Authorization: `Bearer ${token}` } } }));
      const tools = (await client.listTools()).tools.map((t) => t.name);
      expect(tools).toEqual(expect.arrayContaining(["search", "execute"]));
      // No editor yet: the call says so, and nothing ran.
      const lonely = await client.callTool({ name: "execute", arguments: { input: "1" } });
      expect(JSON.parse(textOf(lonely))).toEqual({ server: "local", appConnected: false, useServer: "hosted" });

      const wrong = await fetch(MCP, { method: "POST", headers: { Authorization: `Bearer ${"0".repeat(64)}`, "Content-Type": "application/json", Accept: "application/json, text/event-stream" }, body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/list" }) });
      expect(wrong.status).toBe(401);

      session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
      await session.waitFor("return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && !!window.__plovikToolServer;", 90_000);
      // WebDriver pages leave the port alone; the test starts the window's tool server, which adopts the running one.
      const started = await session.run("return await window.__plovikToolServer.start();");
      expect(started.value, JSON.stringify([started.value, (await session.run("return window.__plovikShellProbe && window.__plovikShellProbe.log().filter((e) => e.scope === 'MCP' || e.scope === 'Automation');")).value])).toEqual({ ok: true });
      expect((await session.run("return window.__plovikToolServer.store.getState();")).value).toMatchObject({ status: "running", externallyManaged: true });
      await waitForHealth(token, "ok");

      const before = (await session.run(AGENT_STEP)).value as { count: number };
      const made = await client.callTool({
        name: "execute",
        arguments: { input: 'const s = AddScreen("Agent Screen", \'<main className="flex flex-col gap-4 bg-white p-12"><h1 className="text-5xl font-bold text-black">Made by an agent</h1><p className="text-xl text-neutral-600">Over the tool server</p></main>\', {height: 600})\ns.component' },
      });
      expect(made.isError).not.toBe(true);
      expect(textOf(made)).toContain("AgentScreen");
      const after = (await session.waitFor(`const r = (() => {${AGENT_STEP}})(); return r.components.includes("AgentScreen") ? r : null;`, 30_000)) as { last: string; count: number; items: number };
      expect(after.count).toBe(before.count + 1);
      expect(after.last).toBe("Agent: Made screen AgentScreen (a heading, a paragraph, 1440×600) on “Web”");
      const drawn = await session.waitFor(`
        const frame = document.querySelector('iframe[title="Design canvas"]');
        const doc = frame && frame.contentDocument;
        const region = document.querySelector('[role="region"][aria-label="Canvas"]');
        const h1 = doc && doc.querySelector('[data-pv-item] h1');
        const shown = !document.getElementById("boot-splash") && region && getComputedStyle(region).visibility === "visible";
        return shown && h1 && h1.textContent === "Made by an agent" ? h1.getBoundingClientRect().width > 0 : null;`, 30_000);
      // Two animation frames, so the screenshot shows the painted canvas.
      await session.run("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
      expect(drawn).toBe(true);
      const shot = join(process.env.PLOVIK_E2E_SHOTS ?? home.root, "tool-server-agent-screen.png");
      session.screenshot(shot);
      await session.run("window.__plovikCanvasProbe.current().session.history.undo();");
      expect(((await session.run(AGENT_STEP)).value as { components: string[] }).components).not.toContain("AgentScreen");

      // The same through mcp-stdio, which finds the server and its token in the discovery file.
      const stdio = new Client({ name: "plovik-e2e-stdio", version: "1.0.0" });
      await stdio.connect(new StdioClientTransport({ command: companion, args: ["mcp-stdio"], env: { ...home.env, PATH: process.env.PATH ?? "", PLOVIK_MCP_AGENT: "stdio-agent" } }));
      try {
        const viaStdio = await stdio.callTool({ name: "execute", arguments: { input: 'AddScreen("Stdio Screen", "<main className=\\"p-8\\"><h2>From stdio</h2></main>").component' } });
        expect(textOf(viaStdio)).toContain("StdioScreen");
      } finally {
        await stdio.close();
      }
      const viaStdio = (await session.waitFor(`const r = (() => {${AGENT_STEP}})(); return r.components.includes("StdioScreen") ? r : null;`, 30_000)) as { last: string };
      expect(viaStdio.last).toBe("Agent: Made screen StdioScreen (a heading, 1440 wide) on “Web”");
      const agentOf = await session.run("return window.__plovikCanvasProbe.current().session.history.peekUndo().agent;");
      expect(agentOf.value).toBe("stdio-agent");
      await session.run("window.__plovikCanvasProbe.current().session.history.undo();");
      expect(((await session.run(AGENT_STEP)).value as { components: string[] }).components).not.toContain("StdioScreen");
    } catch (error) {
      throw new Error(`${error instanceof Error ? error.message : String(error)}\nserver stderr:\n${stderr.replaceAll(token, "<token>")}`);
    } finally {
      await client.close().catch(() => {});
      await session?.stop();
      server.kill("SIGTERM");
      home.remove();
      release();
    }
  });
});
