import { describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost } from "../../../test-support/host";
import { lockToolServerPort } from "../../../test-support/tool-server-port";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";

// The chat beside the canvas in the real host window, with the stand-in agent first on the login
// shell's PATH: Claude Code registered by the window's tool server, a message whose reply recolours
// the heading through that server, "Stop and undo", and a permission denied.
const companion = resolve(binary, "..", "plovik-sidecars");
const standIn = resolve(__dirname, "../../../../tests/stand-in-agent/bin");
const missing = missingForHost("the chat tests in the host window", [[existsSync(companion), `the companion ${companion}`]]);

const recolour = (id: string) => ({ input: `Update(${JSON.stringify(id)}, { classes: "text-red-600" })` });
const turns = (id: string) => [
  { steps: [{ say: "Making the heading red." }, { execute: recolour(id) }, { hold: true }] },
  { steps: [{ ask: true }, { execute: recolour(id) }, { say: "It was not allowed." }] },
];

const PROBE = `const { session } = window.__plovikCanvasProbe.current();`;
const HEADING_NODE = `${PROBE} const h = [...session.store.document().nodes.values()].find((n) => n.kind === "element" && n.tag === "h1");`;
const HEADING = `${HEADING_NODE} return h.className.classes.join(" ");`;

const BOX = `document.querySelector('textarea[aria-label="Ask for a change, @ for a layer"]')`;
// Types into the chat's box, then presses Enter once the box shows the text, the way the keyboard does.
async function send(session: { run(body: string): Promise<unknown>; waitFor(body: string, ms?: number): Promise<unknown> }, text: string): Promise<void> {
  await session.run(`const box = ${BOX}; box.focus(); document.execCommand("insertText", false, ${JSON.stringify(text)}); return true;`);
  await session.waitFor(`return ${BOX}.value === ${JSON.stringify(text)} || null;`, 10_000);
  await session.run(`${BOX}.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })); return true;`);
  await session.waitFor(`return ${BOX}.value === "" || null;`, 10_000);
}
const CLICK = (selector: string, name: string) => `
  const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => (e.getAttribute("aria-label") || e.textContent).trim() === ${JSON.stringify(name)});
  if (!b) return false;
  b.click();
  return true;`;

/** The port lock, a home whose login shell finds the stand-in first, the scenario file's place and the design to open. */
async function prepareChatHost() {
  const release = await lockToolServerPort();
  const { harness, home, folder } = await hostWithDesignFolder();
  const profile = `export PATH="${standIn}:$PATH"\n`;
  writeFileSync(join(home.root, ".bash_profile"), profile);
  writeFileSync(join(home.root, ".profile"), profile);
  const file = join(folder, "two-frames.html");
  writeFileSync(file, twoFrameDesign());
  return { release, harness, home, scenario: join(home.root, "scenario.json"), file };
}
const chatEnv = (scenario: string) => ({ PLOVIK_TEST_COMMANDS: "0", PLOVIK_STAND_IN_SCENARIO: scenario, SHELL: "/bin/bash" });

describe.skipIf(missing.length > 0)("the chat in the host window", () => {
  it("registers Claude Code, recolours a heading and undoes it in one entry, and asks permission with yolo off", { timeout: 420_000 }, async () => {
    const { release, harness, home, scenario, file } = await prepareChatHost();
    let session: Awaited<ReturnType<typeof harness.startHost>> | null = null;
    const shots = process.env.PLOVIK_E2E_SHOTS ?? home.root;
    try {
      session = await harness.startHost({ plovik: binary, home, args: [file], env: chatEnv(scenario) });
      await session.waitFor(`return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && !!window.__plovikToolServer && !!document.querySelector('textarea[aria-label="Ask for a change, @ for a layer"]');`, 120_000);

      // The window's tool server starts and registers the agents it finds: Claude Code is the stand-in.
      expect((await session.run("return await window.__plovikToolServer.start();")).value).toEqual({ ok: true });
      const sync = (await session.waitFor(`const s = window.__plovikToolServer.store.getState().agentSync; return s && s.length ? s : null;`, 60_000)) as Array<{ id: string; detected: boolean; registered: boolean; path: string | null }>;
      expect(sync.find((a) => a.id === "claude-code")).toMatchObject({ detected: true, registered: true, path: join(standIn, "claude") });
      const claudeJson = JSON.parse(readFileSync(join(home.root, ".claude.json"), "utf8"));
      expect(claudeJson.mcpServers.plovik).toEqual({ args: ["mcp-stdio"], command: companion, type: "stdio" });

      const heading = (await session.run(`${HEADING_NODE} return h.id;`)).value as string;
      writeFileSync(scenario, JSON.stringify({ turns: turns(heading) }));

      // A message: the stand-in recolours the heading through the tool server while its reply runs.
      const before = (await session.run(HEADING)).value as string;
      expect(before).not.toContain("text-red-600");
      await send(session, "Make the heading red");
      const flashed = await session.waitFor(`return document.querySelector('[data-agent-flash="${heading}"]') ? true : null;`, 90_000);
      expect(flashed).toBe(true);
      session.screenshot(join(shots, "chat-agent-flash.png"));
      await session.waitFor(`return [...document.querySelectorAll('[role="log"] *')].some((e) => e.textContent === "0 added · 1 changed · 0 removed") || null;`, 30_000);
      expect((await session.run(HEADING)).value).toContain("text-red-600");
      expect((await session.run(`${PROBE} return session.history.peekUndo().origin;`)).value).toBe("agent");
      session.screenshot(join(shots, "chat-changes.png"));

      // "Stop and undo": the reply ends and its change goes back in one entry.
      expect((await session.run(CLICK("button", "Stop and undo"))).value).toBe(true);
      await session.waitFor(`${PROBE} const top = session.history.peekUndo(); return top && top.label === "Undo Claude Code changes" ? true : null;`, 30_000);
      expect((await session.run(HEADING)).value).toBe(before);
      await session.waitFor(`return document.querySelector('[data-chat-status="idle"]') ? true : null;`, 30_000);

      // Yolo off: the permission card, and "Deny" leaves the heading alone.
      expect((await session.run(CLICK("button", "Yolo mode is on: Claude Code does not ask"))).value).toBe(true);
      await send(session, "Try again");
      await session.waitFor(`return document.querySelector('[role="alertdialog"][aria-label="Permission request"]') ? true : null;`, 90_000);
      session.screenshot(join(shots, "chat-permission.png"));
      expect((await session.run(CLICK('[role="alertdialog"] button', "Deny"))).value).toBe(true);
      await session.waitFor(`return document.querySelector('[data-chat-status="idle"]') ? true : null;`, 60_000);
      expect((await session.run(HEADING)).value).toBe(before);
    } finally {
      await session?.stop();
      home.remove();
      release();
    }
  });

  it("says Claude Code stopped when it crashes mid-turn, though the tool server it started is still running", { timeout: 300_000 }, async () => {
    const { release, harness, home, scenario, file } = await prepareChatHost();
    let session: Awaited<ReturnType<typeof harness.startHost>> | null = null;
    try {
      session = await harness.startHost({ plovik: binary, home, args: [file], env: chatEnv(scenario) });
      await session.waitFor(`return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && !!window.__plovikToolServer && !!document.querySelector('textarea[aria-label="Ask for a change, @ for a layer"]');`, 120_000);
      expect((await session.run("return await window.__plovikToolServer.start();")).value).toEqual({ ok: true });
      await session.waitFor(`const s = window.__plovikToolServer.store.getState().agentSync; return s && s.length ? true : null;`, 60_000);
      const heading = (await session.run(`${HEADING_NODE} return h.id;`)).value as string;
      // The agent calls the tool server (which it starts and leaves holding its output), then crashes.
      writeFileSync(scenario, JSON.stringify({ turns: [{ steps: [{ execute: recolour(heading) }, { say: "Working on it." }, { crash: true }] }] }));
      await send(session, "Make the heading red");
      const said = await session.waitFor(`
        return [...document.querySelectorAll("body *")].some((e) => e.childElementCount === 0 && (e.textContent ?? "").includes("Claude Code stopped. Send a message to start it again.")) || null;`, 90_000);
      expect(said).toBe(true);
      session.screenshot(join(process.env.PLOVIK_E2E_SHOTS ?? home.root, "chat-crash.png"));
      await session.waitFor(`return document.querySelector('[data-chat-status="idle"]') ? true : null;`, 30_000);
    } finally {
      await session?.stop();
      home.remove();
      release();
    }
  });

  it("sends two Codex messages one turn at a time, the second when the first turn ends", { timeout: 300_000 }, async () => {
    const { release, harness, home, scenario, file } = await prepareChatHost();
    let session: Awaited<ReturnType<typeof harness.startHost>> | null = null;
    writeFileSync(scenario, JSON.stringify({ turns: [{ steps: [{ say: "First reply." }] }, { steps: [{ say: "Second reply." }] }] }));
    try {
      session = await harness.startHost({ plovik: binary, home, args: [file], env: chatEnv(scenario) });
      await session.waitFor(`return !!window.__plovikToolServer && !!document.querySelector('select[aria-label="Agent and model"]');`, 120_000);
      expect((await session.run("return await window.__plovikToolServer.start();")).value).toEqual({ ok: true });
      // Codex is offered once the page knows it is installed.
      const picked = await session.waitFor(`
        const select = document.querySelector('select[aria-label="Agent and model"]');
        const option = [...select.options].find((o) => o.value === "codex:default");
        if (!option || option.disabled) return null;
        const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
        set.call(select, "codex:default");
        select.dispatchEvent(new Event("change", { bubbles: true }));
        return true;`, 60_000);
      expect(picked).toBe(true);
      await session.waitFor(`return document.querySelector('select[aria-label="Agent and model"]').value === "codex:default" || null;`, 30_000);
      await send(session, "First message");
      await send(session, "Second message");
      const log = (await session.waitFor(`
        const l = [...document.querySelectorAll('[role="log"] [data-role]')].map((m) => m.getAttribute("data-role") + ": " + m.textContent);
        return l.length === 4 && document.querySelector('[data-chat-status="idle"]') ? l : null;`, 120_000)) as string[];
      expect(log.map((l) => l.split(":")[0])).toEqual(["user", "agent", "user", "agent"]);
      expect([log[1], log[3]]).toEqual([expect.stringContaining("First reply."), expect.stringContaining("Second reply.")]);
      const runs = readFileSync(`${scenario}.log`, "utf8").trim().split("\n").map((l) => JSON.parse(l) as { agent: string; prompt: string });
      expect(runs.map((r) => r.agent)).toEqual(["codex", "codex"]);
      expect([runs[0].prompt, runs[1].prompt]).toEqual([expect.stringContaining("First message"), expect.stringContaining("Second message")]);
    } finally {
      await session?.stop();
      home.remove();
      release();
    }
  });
});
