import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the chat panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body style="margin:0;background:#171717"><div id="app" style="position:fixed;top:0;left:0;width:340px;height:720px;display:flex;flex-direction:column"></div>
<script src="/chat.js"></script><script>window.chatPage = window.plovikChat.showChat(document.getElementById("app"));</script></body></html>`;
  const page = await openTestPage(browser, html, { "/chat.js": bundle.script }, errors);
  await page.getByRole("log", { name: "Messages" }).waitFor();
  return { page, errors };
}

const calls = (page: Page) => page.evaluate(() => (window as any).chatPage.calls as [string, ...unknown[]][]);
const setChat = (page: Page, patch: Record<string, unknown>) =>
  page.evaluate((patch) => {
    const w = window as any;
    w.chatPage.setState({ ...w.plovikChat.emptyChatState(), ...patch });
  }, patch);

const TRANSCRIPT = {
  status: "running",
  messages: [
    {
      id: "m1",
      role: "user",
      turnId: "t1",
      parts: [{ kind: "text", text: 'Make @Hero darker\n\n<plovik-context>\n- mentioned "Hero" id "hero"\n- selected "Hero button" id "cta"\n</plovik-context>' }],
    },
    {
      id: "m2",
      role: "agent",
      parts: [
        { kind: "thinking", text: "The hero needs\nmore contrast" },
        { kind: "tool", toolCallId: "tc1" },
        { kind: "changes", key: "e1", summary: { added: [], changed: [{ id: "hero", name: "Hero" }], removed: [] }, undone: false },
        { kind: "plan", entries: [{ content: "Darken the hero", status: "completed" }, { content: "Check the button", status: "in_progress" }] },
        { kind: "error", text: "Claude Code declined to go on." },
        {
          kind: "text",
          text: "## Done\n\nThe **hero** is darker. <b>raw</b><img src=x onerror=alert(1)>\n\n| Layer | Colour |\n|---|---|\n| Hero | slate-900 |\n\n[docs](https://example.com/docs) and [bad](javascript:alert(1))",
        },
      ],
    },
  ],
  tools: {
    tc1: { id: "tc1", name: "mcp__plovik__execute", title: "mcp__plovik__execute", kind: "other", status: "completed", input: { input: 'Update("hero", { className: "bg-slate-900" })' }, output: null, text: "ok", locations: [], diffs: [] },
  },
};

describe.skipIf(!haveChromium)("the chat panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "chat-entry.tsx"), "plovikChatTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-chat-panel-profile-", { width: 360, height: 740 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("renders a transcript: mentions, the selection line, tool row, changes, plan, error and markdown without raw HTML or unsafe links", async () => {
    const { page, errors } = await open();
    await setChat(page, { status: "running", transcript: { messages: TRANSCRIPT.messages, tools: TRANSCRIPT.tools, nextId: 3, turnStartedAt: Date.now() - 65_000, ratings: {} } });
    const log = page.getByRole("log", { name: "Messages" });
    await log.getByText("0 added · 1 changed · 0 removed").waitFor();
    // The context block is cut off; its mention line restores the highlight and the selection line.
    const user = log.locator('[data-role="user"]');
    expect(await user.innerText()).toContain("Make @Hero darker");
    expect(await user.innerText()).not.toContain("plovik-context");
    expect(await user.locator("span.rounded").first().innerText()).toBe("@Hero");
    await user.getByText("With Hero button selected").waitFor();
    // The tool row shows its step text, the plan its count, the error is an alert.
    expect(await log.locator("[data-step]").first().innerText()).toMatch(/^Edited/);
    await log.getByText("1 of 2 done").waitFor();
    expect(await log.getByRole("alert").innerText()).toBe("Claude Code declined to go on.");
    // Markdown: a table, no raw HTML, only the https link is a link.
    await log.getByRole("cell", { name: "slate-900" }).waitFor();
    expect(await log.locator("b, img[src='x'], script").count()).toBe(0);
    const links = await log.locator("a").evaluateAll((as) => as.map((a) => (a as HTMLAnchorElement).getAttribute("href")));
    expect(links).toEqual(["https://example.com/docs"]);
    // The running line: the step of the last part and the elapsed time.
    const running = page.locator("[data-running]");
    expect(await running.innerText()).toMatch(/Writing a reply\s*1m 0[5-9]s/);
    expect(await page.getByRole("status").innerText()).toBe("Claude Code is working");
    await page.getByRole("button", { name: "Stop and undo" }).waitFor();
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "chat-panel.png") });

    // A changed layer's name shows it; Stop and undo asks the chat.
    await log.getByRole("button", { name: "Hero", exact: true }).click();
    await page.getByRole("button", { name: "Stop and undo" }).click();
    expect(await calls(page)).toEqual([["showLayers", ["hero"]], ["stopAndUndo"]]);

    // The reply ends: the status line says so.
    await setChat(page, { status: "idle", transcript: { messages: TRANSCRIPT.messages, tools: TRANSCRIPT.tools, nextId: 3, turnStartedAt: null, ratings: {} } });
    await expect.poll(() => page.getByRole("status").innerText()).toBe("Claude Code replied");
    expect(errors).toEqual([]);
  });

  it("mentions layers from @ and from Ctrl+L, drops a mention deleted from the text, and sends the context at the edit effort", async () => {
    const { page } = await open();
    const field = page.getByRole("textbox", { name: "Ask for a change, @ for a layer" });
    await field.click();
    await field.pressSequentially("Make @her");
    const list = page.getByRole("listbox", { name: "Layers" });
    expect(await list.getByRole("option").allInnerTexts()).toEqual(["Hero", "Hero button"]);
    await field.press("ArrowDown");
    await field.press("Enter");
    expect(await field.inputValue()).toBe("Make @Hero button ");
    await field.pressSequentially("darker");
    await field.press("Enter");
    const [send] = await calls(page);
    expect(send[0]).toBe("send");
    expect(send[1]).toContain('Make @Hero button darker\n\n<plovik-context>\n- mentioned "Hero button" id "cta"');
    expect(send.slice(2)).toEqual([[], "low", "Make @Hero button darker"]);
    expect(await field.inputValue()).toBe("");

    // "@Hero" typed, picked, then deleted: no Hero context goes out. The next animation frame is held
    // back until after Ctrl+A, as on a busy machine: the pick's caret must not wait for it.
    await field.pressSequentially("@Hero");
    await page.evaluate(() => {
      const held: FrameRequestCallback[] = [];
      const own = window.requestAnimationFrame;
      (window as unknown as { __frames: () => void }).__frames = () => {
        window.requestAnimationFrame = own;
        for (const f of held.splice(0)) own(f);
      };
      window.requestAnimationFrame = (f) => (held.push(f), 0);
    });
    await field.press("Tab");
    await field.press("Control+A");
    await page.evaluate(() => (window as unknown as { __frames: () => void }).__frames());
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await field.pressSequentially("make everything bigger please");
    await field.press("Enter");
    const second = (await calls(page))[1];
    expect(second[1]).toBe("make everything bigger please");
    expect(second[3]).toBe("medium");

    // Ctrl+L inserts the selected layer at the caret.
    await page.evaluate(() => (window as any).chatPage.ctx.ui.setState({ selection: ["hero"] }));
    await field.pressSequentially("Tint ");
    await field.press("Control+l");
    expect(await field.inputValue()).toBe("Tint @Hero ");
  });

  it("refuses pictures of the wrong type or over 5 MB, and offers a design from a pasted address with the rest as Also", async () => {
    const { page } = await open();
    const input = page.locator('input[type="file"]');
    await input.setInputFiles([
      { name: "big.png", mimeType: "image/png", buffer: Buffer.alloc(6 * 1024 * 1024) },
      { name: "brief.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4") },
    ]);
    await expect.poll(async () => ((await page.evaluate(() => (window as any).plovikChat.toastTitles())) as string[]).sort()).toEqual([
      "Attach a PNG, JPEG, GIF or WebP picture, not brief.pdf",
      "big.png is larger than 5 MB",
    ]);
    expect(await page.locator("img[alt='big.png'], img[alt='brief.pdf']").count()).toBe(0);

    const field = page.getByRole("textbox", { name: "Ask for a change, @ for a layer" });
    await field.click();
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "https://example.com/pricing");
      document.querySelector("textarea")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await field.fill("https://example.com/pricing make it darker");
    await page.getByRole("button", { name: "Make a design from this page" }).click();
    const [send] = await calls(page);
    expect(send[1]).toMatch(/^Make a new design from the web page at https:\/\/example\.com\/pricing\./);
    expect(send[1]).toMatch(/\n\nAlso: make it darker$/);
    expect(send[3]).toBe("medium");
  });

  it("shows a permission card whose first button takes focus, and Deny answers with no option when none rejects", async () => {
    const { page } = await open();
    await setChat(page, {
      status: "running",
      permissions: [{ requestId: "r1", title: "Edit Hero", toolCallId: "tc1", options: [{ optionId: "once", name: "Allow", kind: "allow_once" }, { optionId: "always", name: "Always allow", kind: "allow_always" }] }],
    });
    const card = page.getByRole("alertdialog", { name: "Permission request" });
    await card.getByText("Edit Hero").waitFor();
    expect(await card.getByRole("button").allInnerTexts()).toEqual(["Allow", "Always allow", "Deny"]);
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Allow");
    expect(await page.getByRole("status").innerText()).toBe("Claude Code asks for permission");
    await card.getByRole("button", { name: "Deny" }).click();
    expect(await calls(page)).toEqual([["respond", "r1", ""]]);
  });

  it("lists the queue with Queued and Sent, removes an unsent item, and says flagging is not available yet", async () => {
    const { page } = await open();
    await setChat(page, {
      status: "running",
      transcript: { messages: [{ id: "m1", role: "user", turnId: "t1", parts: [{ kind: "text", text: "Hi" }] }], tools: {}, nextId: 2, turnStartedAt: Date.now(), ratings: {} },
      queued: [
        { id: "q1", label: "Second", text: "Second", images: [], effort: "low", turnId: "t2", sent: true },
        { id: "q2", label: "", text: "", images: [{ name: "a.png", mimeType: "image/png", data: "" }, { name: "b.png", mimeType: "image/png", data: "" }], effort: "low", turnId: "t3", sent: false },
      ],
    });
    const queue = page.getByRole("region", { name: "Queued messages" });
    expect((await queue.getByRole("listitem").allInnerTexts()).map((t) => t.replace(/\s+/g, " ").trim())).toEqual(["Sent Second", "Queued 2 pictures ×"]);
    await queue.getByRole("button", { name: "Remove from the queue" }).click();
    await page.getByRole("button", { name: "Flag this chat" }).click();
    expect(await calls(page)).toEqual([["unqueue", "q2"]]);
    expect(await page.evaluate(() => (window as any).plovikChat.toastTitles())).toContain("Flagging chats is not available yet.");
  });
});
