// Times a streamed chunk of the agent's reply in a chat of 500 messages (every agent message with two tool
// rows and markdown): from the start of the frame in which the chat's state takes the chunk, the way the chat
// store gives it (a new last message, every other message the same object), to the message after the paint
// of the frame that shows it (the same frame when the panel keeps up). The peer is a frame that changes nothing, in the same page.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { offlinePage, styledPageBundle } from "./lib/page-bench.mjs";

const web = new URL("../web/", import.meta.url);
const MESSAGES = 500;
const CHUNKS = 60;
const work = mkdtempSync(join(tmpdir(), "plovik-chat-bench-"));

function measure(messages, chunks) {
  const T = window.plovikChat;
  const chat = window.chatPage;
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
          else if (performance.now() - t0 > 10_000) reject(new Error("A chunk never reached the panel"));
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
  let state = { ...T.emptyChatState(), status: "running", transcript: { messages: [...list, last], tools, nextId: messages + 1, turnStartedAt: Date.now(), ratings: {} } };
  chat.setState(state);
  const log = document.querySelector('[role="log"]');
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
    return { shownMessages, toolRows, idle: median(idle), chunk: median(chunk), worst: Math.max(...chunk) };
  })();
}

try {
  const { script, css } = await styledPageBundle(web, "agents/chat/e2e/chat-entry.tsx", "plovikChatBench");
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head>
<body style="margin:0;background:#171717"><div id="app" style="position:fixed;top:0;left:0;width:340px;height:880px;display:flex;flex-direction:column"></div>
<script src="/chat.js"></script><script>window.chatPage = window.plovikChat.showChat(document.getElementById("app"));</script></body></html>`;
  const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
  const f = await offlinePage(chromium, work, html, { "/chat.js": script }, (page) => page.evaluate(({ source, messages, chunks }) => (0, eval)(`(${source})`)(messages, chunks), { source: measure.toString(), messages: MESSAGES, chunks: CHUNKS }));
  const round = (n) => Math.round(n * 100) / 100;
  console.log(`headless Chromium: ${f.shownMessages} messages shown with ${f.toolRows} tool rows`);
  console.log(`headless Chromium: a frame that changes nothing, to its painted frame (median of 20): ${round(f.idle)} ms`);
  console.log(`headless Chromium: one streamed chunk to the painted frame that shows it (median of ${CHUNKS}): ${round(f.chunk)} ms (slowest ${round(f.worst)} ms)`);
  console.log(JSON.stringify({
    bench: "chat",
    figures: {
      messages: f.shownMessages,
      tool_rows: f.toolRows,
      chunk_to_paint_ms_chromium: round(f.chunk),
      chunk_to_paint_slowest_ms_chromium: round(f.worst),
      unchanged_frame_ms_chromium: round(f.idle),
      chunk_vs_unchanged_frame_ratio_chromium: round(f.chunk / f.idle),
    },
    goal: "500 messages with tool rows: a streamed chunk to the painted frame, median under 16 ms in headless Chromium",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
