// Times agent calls through the tool server into the real host window showing a design of 1,000
// layers: execute "return 1" over HTTP with the MCP SDK (companion, automation socket, page and
// back), 500 one after another and 200 at once, and the health check on the same listener as the
// peer. The window starts the tool server itself, as an editor window does.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { bigDesignFile } from "./canvas-design";
import { lockToolServerPort } from "../web/test-support/tool-server-port";

// bench/tool-server runs from the repository root; the bundle itself runs from a cache folder.
const repo = process.cwd();
const CALLS = 500;
const CONCURRENT = 200;
const HEALTH = 500;

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p99 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.99))];
const round = (x: number) => Math.round(x * 100) / 100;

export async function main(): Promise<void> {
  const build = resolve(repo, process.env.BUILD ?? "build");
  const host = process.env.PLOVIK_BINARY ?? join(build, "plovik");
  for (const [present, what] of [[existsSync(host), `the built host ${host} (run make first)`], [existsSync(join(build, "plovik-sidecars")), "the built companion"], [Boolean(process.env.DISPLAY), "a display"]] as const) {
    if (!present) throw new Error(`The tool server benchmark needs ${what}.`);
  }
  const harness = await import(join(repo, "src/framework/e2e/harness.mjs"));
  // The MCP SDK is a development package of the page; loaded from there at run time.
  const sdk = join(repo, "web/node_modules/@modelcontextprotocol/sdk/dist/esm/client");
  const { Client } = await import(join(sdk, "index.js"));
  const { StreamableHTTPClientTransport } = await import(join(sdk, "streamableHttp.js"));
  const release = await lockToolServerPort();
  const home = harness.makeHome();
  const folder = join(home.root, "designs");
  mkdirSync(folder);
  const file = join(folder, "big.html");
  writeFileSync(file, bigDesignFile());
  const session = await harness.startHost({ plovik: host, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
  const client = new Client({ name: "plovik-bench", version: "1.0.0" });
  try {
    await session.waitFor("return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && window.__plovikCanvasProbe.current().session.store.document().nodes.size >= 1000 && !!window.__plovikToolServer;", 120_000);
    const started = await session.run("return await window.__plovikToolServer.start();");
    if (!(started.value as { ok?: boolean })?.ok) throw new Error(`The window could not start the tool server: ${JSON.stringify(started)}`);
    const token = JSON.parse(readFileSync(join(home.env.XDG_DATA_HOME, "Plovik", "mcp.json"), "utf8")).authToken as string;
    const headers = { Authorization: `Bearer ${token}` };
    for (let i = 0; ; i++) {
      const answer = await fetch("http://127.0.0.1:7600/health", { headers });
      if ((await answer.json()).status === "ok") break;
      if (i > 300) throw new Error("The window never attached to the tool server.");
      await new Promise((r) => setTimeout(r, 100));
    }
    await client.connect(new StreamableHTTPClientTransport(new URL("http://127.0.0.1:7600/mcp"), { requestInit: { headers } }));
    const call = async () => {
      const result = (await client.callTool({ name: "execute", arguments: { input: "return 1" } })) as { content: Array<{ text: string }>; isError?: boolean };
      if (result.isError) throw new Error(`execute failed: ${result.content.map((c) => c.text).join(" ")}`);
      return result;
    };
    for (let i = 0; i < 20; i++) await call();
    const calls: number[] = [];
    const inPage: number[] = [];
    for (let i = 0; i < CALLS; i++) {
      const t = performance.now();
      const result = await call();
      calls.push(performance.now() - t);
      const ms = /"ms":\s*(\d+)/.exec(result.content.map((c: { text: string }) => c.text).join(""));
      if (ms) inPage.push(Number(ms[1]));
    }
    if (inPage.length) console.log(`the runtime's own part of a call: median ${median(inPage)} ms`);
    const t0 = performance.now();
    const answers = await Promise.all(Array.from({ length: CONCURRENT }, () => call()));
    const concurrent = performance.now() - t0;
    const pageMs = answers.map((a) => Number(/"ms":\s*(\d+)/.exec(a.content.map((c: { text: string }) => c.text).join(""))?.[1] ?? 0));
    console.log(`the runtime's own part of the 200 concurrent calls: ${pageMs.reduce((x, y) => x + y, 0)} ms in all`);
    const answered = answers.filter((a) => a.content.some((c) => /"value":\s*1\b/.test(c.text))).length;
    const health: number[] = [];
    for (let i = 0; i < HEALTH; i++) {
      const t = performance.now();
      const answer = await fetch("http://127.0.0.1:7600/health", { headers });
      await answer.text();
      health.push(performance.now() - t);
    }
    const figures = {
      call_median_ms: round(median(calls)),
      call_p99_ms: round(p99(calls)),
      concurrent_200_ms: round(concurrent),
      concurrent_answered: answered,
      health_median_ms: round(median(health)),
      call_to_health_ratio: round(median(calls) / median(health)),
    };
    console.log(`execute "return 1" into a 1,000-layer design: median ${figures.call_median_ms} ms, p99 ${figures.call_p99_ms} ms over ${CALLS} calls`);
    console.log(`${CONCURRENT} concurrent calls: ${figures.concurrent_200_ms} ms, ${answered} answered with their value`);
    console.log(`health check on the same listener: median ${figures.health_median_ms} ms (calls take ${figures.call_to_health_ratio}x)`);
    console.log(JSON.stringify({ bench: "tool-server", figures, goal: "execute median under 16 ms, p99 under 50 ms, all 200 concurrent calls answered once within 2 s" }));
  } finally {
    await client.close().catch(() => {});
    await session.stop();
    home.remove();
    release();
  }
}
