// Times a streamed chunk of the agent's reply in a chat of 500 messages (every agent message with two tool
// rows and markdown): from the start of the frame in which the chat's state takes the chunk, the way the chat
// store gives it (a new last message, every other message the same object), to the message after the paint
// of the frame that shows it (the same frame when the panel keeps up). The peer is a frame that changes nothing,
// in the same page. Both places run the same measuring script: the chat panel bundled by Vite in headless
// Chromium (offline), and the chat beside the canvas of the real host window driven through WebKitWebDriver.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { styledPageBundle } from "./lib/page-bench.mjs";
import { importDesignModule, requireBenchTools, web, withHostDesign, withOfflinePage } from "./lib/canvas-pages.mjs";

requireBenchTools("chat");
const MESSAGES = 500;
const CHUNKS = 60;
const work = mkdtempSync(join(tmpdir(), "plovik-chat-bench-"));

/**
 * Runs in the page: `chat.setState(state)` replaces the chat's whole state, `base` is the state to start from
 * (an idle chat without messages).
 */
function measure(chat, base, messages, chunks) {
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const timed = (change, shown) =>
    new Promise((resolve, reject) => {
      const t0 = performance.now();
      requestAnimationFrame(() => {
        const start = performance.now();
        change();
        const after = () => {
          if (shown()) resolve(performance.now() - start);
          else if (performance.now() - t0 > 60_000) reject(new Error("A chunk never reached the panel"));
          else requestAnimationFrame(() => postAfterPaint(after));
        };
        // Posted from inside the frame, the message arrives after that frame's paint.
        postAfterPaint(after);
      });
    });

  const list = [];
  const tools = {};
  for (let i = 0; i < messages; i++) {
    if (i % 2 === 0) {
      list.push({ id: `m${i}`, role: "user", turnId: `t${i}`, parts: [{ kind: "text", text: `Make the card number ${i} a little darker and tighten its spacing` }] });
      continue;
    }
    const a = `tc${i}a`;
    const b = `tc${i}b`;
    tools[a] = { id: a, name: "mcp__plovik__search", title: "search", kind: "search", status: "completed", input: { query: `card ${i}` }, output: null, text: "", locations: [], diffs: [] };
    tools[b] = { id: b, name: "mcp__plovik__execute", title: "execute", kind: "other", status: "completed", input: { input: `Update("card${i}", { className: "bg-slate-800 p-3" })` }, output: null, text: "", locations: [], diffs: [] };
    list.push({ id: `m${i}`, role: "agent", parts: [{ kind: "tool", toolCallId: a }, { kind: "tool", toolCallId: b }, { kind: "text", text: `Done: the **card ${i}** is darker.\n\n- padding 3\n- background slate-800` }] });
  }
  const last = { id: `m${messages}`, role: "agent", parts: [{ kind: "text", text: "Working on it" }] };
  let state = { ...base, status: "running", transcript: { messages: [...list, last], tools, nextId: messages + 1, turnStartedAt: Date.now(), ratings: {} } };
  chat.setState(state);
  const log = document.querySelector('[data-chat-status] [role="log"]');
  const lastText = () => log.lastElementChild?.previousElementSibling?.textContent ?? "";
  return (async () => {
    await timed(() => {}, () => log.querySelectorAll("[data-role]").length === messages + 1);
    const shownMessages = log.querySelectorAll("[data-role]").length;
    const toolRows = log.querySelectorAll("[data-step]").length;
    const idle = [];
    for (let i = 0; i < 20; i++) idle.push(await timed(() => {}, () => true));
    const chunk = [];
    let text = "Working on it";
    for (let i = 0; i < 10 + chunks; i++) {
      text += ` word${i}`;
      const message = { ...state.transcript.messages.at(-1), parts: [{ kind: "text", text }] };
      state = { ...state, transcript: { ...state.transcript, messages: [...state.transcript.messages.slice(0, -1), message] } };
      const next = state;
      const marker = `word${i}`;
      const took = await timed(() => chat.setState(next), () => lastText().includes(marker));
      if (i >= 10) chunk.push(took);
    }
    // Where the time goes: the same chunks with every animation of the page held still (the running
    // reply's dots, the agent's rim round the window and its tab), so each frame paints only the chunk.
    const still = document.createElement("style");
    still.textContent = "*, *::before, *::after { animation-play-state: paused !important; }";
    document.head.append(still);
    const stillChunk = [];
    for (let i = 0; i < 10 + chunks / 2; i++) {
      text += ` still${i}`;
      const message = { ...state.transcript.messages.at(-1), parts: [{ kind: "text", text }] };
      state = { ...state, transcript: { ...state.transcript, messages: [...state.transcript.messages.slice(0, -1), message] } };
      const next = state;
      const marker = `still${i}`;
      const took = await timed(() => chat.setState(next), () => lastText().includes(marker));
      if (i >= 10) stillChunk.push(took);
    }
    still.remove();
    return { shownMessages, toolRows, idle: median(idle), chunk: median(chunk), worst: Math.max(...chunk), stillChunk: median(stillChunk) };
  })();
}

async function inChromium() {
  const { script, css } = await styledPageBundle(web, "agents/chat/e2e/chat-entry.tsx", "plovikChatBench");
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head>
<body style="margin:0;background:#171717"><div id="app" style="position:fixed;top:0;left:0;width:340px;height:880px;display:flex;flex-direction:column"></div>
<script src="/chat.js"></script><script>window.chatPage = window.plovikChat.showChat(document.getElementById("app"));</script></body></html>`;
  return withOfflinePage(work, html, { "/chat.js": script }, (page) => page.evaluate(({ source, messages, chunks }) =>
    (0, eval)(`(${source})`)(window.chatPage, window.plovikChat.emptyChatState(), messages, chunks), { source: measure.toString(), messages: MESSAGES, chunks: CHUNKS }));
}

async function inHost() {
  const { twoFrameDesign } = await importDesignModule(work, "web/session/canvas/e2e/two-frames.ts");
  const ready = `
    const probe = window.__plovikChatProbe;
    return !!probe && !!probe.current() && !!document.querySelector('[data-chat-status] [role="log"]');`;
  return withHostDesign(twoFrameDesign(), "chat.html", ready, async (session) => {
    // The measurement outlasts one driver request, so it runs on in the page and its result is polled for.
    await session.run(`
      const store = window.__plovikChatProbe.current();
      const chat = { setState: (state) => store.setState(state, true) };
      window.__chatBench = null;
      (0, eval)("(" + args[0] + ")")(chat, store.getState(), args[1], args[2]).then(
        (value) => (window.__chatBench = { value }),
        (error) => (window.__chatBench = { error: String((error && error.message) || error) }));`, measure.toString(), MESSAGES, CHUNKS);
    const got = await session.waitFor("return window.__chatBench;", 600_000);
    if (got.error) throw new Error(`The measurement in the host window failed: ${got.error}`);
    return got.value;
  });
}

const round = (n) => Math.round(n * 100) / 100;
function print(name, f) {
  console.log(`${name}: ${f.shownMessages} messages shown with ${f.toolRows} tool rows`);
  console.log(`${name}: a frame that changes nothing, to its painted frame (median of 20): ${round(f.idle)} ms`);
  console.log(`${name}: one streamed chunk to the painted frame that shows it (median of ${CHUNKS}): ${round(f.chunk)} ms (slowest ${round(f.worst)} ms)`);
  console.log(`${name}: the same with the page's animations held still (median of ${CHUNKS / 2}): ${round(f.stillChunk)} ms`);
}
const figuresOf = (f, where) => ({
  [`chunk_to_paint_ms_${where}`]: round(f.chunk),
  [`chunk_to_paint_slowest_ms_${where}`]: round(f.worst),
  [`unchanged_frame_ms_${where}`]: round(f.idle),
  [`chunk_vs_unchanged_frame_ratio_${where}`]: round(f.chunk / f.idle),
  [`chunk_to_paint_animations_still_ms_${where}`]: round(f.stillChunk),
});

try {
  const c = await inChromium();
  print("headless Chromium", c);
  let h = null;
  try {
    h = await inHost();
    print("the host window (WebKitGTK)", h);
  } catch (error) {
    console.log(`the host window (WebKitGTK): not measured: ${error.message}`);
  }
  console.log(JSON.stringify({
    bench: "chat",
    figures: {
      messages: c.shownMessages,
      tool_rows: c.toolRows,
      ...figuresOf(c, "chromium"),
      ...(h ? { messages_host: h.shownMessages, tool_rows_host: h.toolRows, ...figuresOf(h, "host") } : {}),
    },
    goal: "500 messages with tool rows: a streamed chunk to the painted frame, median under 16 ms in headless Chromium and in the host window",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
