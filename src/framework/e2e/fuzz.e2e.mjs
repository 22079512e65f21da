// Random invocations from the main window's page against the real host, for a bounded time: the
// names of the command table and of the granted plugin keys, random JSON of random depth and size,
// wrong types, huge texts, broken JSON and bytes that are not UTF-8. The host never dies, every
// call is answered or refused, a refusal is short, and a normal command answers afterwards.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { expectResolved, makeHome, plovikFromArgs, runCases, runFile, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
const SECONDS = Number(process.env.PLOVIK_FUZZ_SECONDS || 40);
const SEED = Number(process.env.PLOVIK_FUZZ_SEED || Date.now() % 2 ** 31);

const root = new URL("../../../", import.meta.url);
const tableNames = [...readFileSync(new URL("src/lib/commands.cpp", root), "utf8").matchAll(/^\s*\{"([a-z_]+)", [MA],/gm)].map((m) => m[1]);
const grantedKeys = Object.keys(JSON.parse(readFileSync(new URL("capabilities/default-capability.json", root), "utf8")).commands);

// Commands that would end the window or the host, wait for a person, start or open something
// outside, reach the network or write files get only input the bridge must refuse before any
// handler runs; everything else gets any input at all.
const effects = new Set([
  "plugin:process|exit", "plugin:process|restart",
  "plugin:window|close", "plugin:window|destroy", "plugin:window|set_fullscreen", "plugin:window|set_size",
  "plugin:window|set_position", "plugin:window|start_dragging", "plugin:window|set_focus", "plugin:window|internal_toggle_maximize",
  "plugin:webview|internal_toggle_devtools", "plugin:menu|popup",
  "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message",
  "plugin:opener|open_url", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
  "plugin:shell|spawn", "plugin:shell|execute",
  "plugin:updater|check", "plugin:updater|download", "plugin:updater|install", "plugin:updater|download_and_install",
  "plugin:fs|write", "plugin:fs|write_file", "plugin:fs|remove", "plugin:fs|rename", "plugin:fs|mkdir", "plugin:fs|copy_file",
  "plugin:notification|notify", "plugin:notification|show", "plugin:notification|batch",
  "open_settings_window", "render_frames", "render_frames_to_files", "toggle_full_screen", "set_window_frame", "open_restored_window",
]);
const effectful = (name) => effects.has(name) || /^(proxy_|oauth_|install_|login_agent_|remote_(set|restart|pause)|credential_|device_key_|daemon_config_write|stop_orphan|share_|drag_|sync_agent|open_)/.test(name);
const names = [...new Set([...tableNames, ...grantedKeys])];
const anyInput = names.filter((n) => !effectful(n));
const refusedOnly = names.filter(effectful);

// One batch, run inside the page: workers post random invocations until the deadline and report
// what came back. `depthOf` is the oracle for the nesting bound, independent of the host.
const batch = String.raw`
const { seed, ms, anyInput, refusedOnly } = args[0];
let state = seed >>> 0;
const rnd = () => {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const int = (n) => Math.floor(rnd() * n);
const pick = (list) => list[int(list.length)];
const keys = ["path", "paths", "event", "payload", "target", "handler", "eventId", "label", "value", "rid", "pid", "program",
  "args", "options", "url", "data", "buffer", "onEvent", "id", "text", "items", "kind", "width", "height", "request", "name",
  "directory", "ext", "mode", "offset", "whence", "recursive", "icon", "title", "menu", "pane", "png", "keywords", "env", "cwd"];
const texts = ["", "a", "/", "/etc/hostname", "../../x", "file:///etc/hostname", "__CHANNEL__:1", "__CHANNEL__:abc", "__CHANNEL__:99999999999",
  "main", "main-2", "settings", "Any", "WebviewWindow", "appData", "é ✓ \u2028", "\u0000", "a\nb\r\tc", "%ZZ", "*", "**",
  "plovik-app://localhost/", "javascript:alert(1)", "ping", "-1", "true", "{}"];
const randomText = () => {
  const r = rnd();
  if (r < 0.6) return pick(texts);
  if (r < 0.995) {
    let out = "";
    // Any character but a lone surrogate half, which the page's JSON writes and the host's refuses.
    for (let n = int(80); n > 0; n--) out += String.fromCharCode(rnd() < 0.8 ? 32 + int(95) : pick([int(0xd800), 0xe000 + int(0x2000)]));
    return out;
  }
  return pick(["/", "x", "é", "\n"]).repeat(1 + int(1 << 20));
};
const scalar = () => pick([null, true, false, 0, -1, 1.5, 2 ** 53, -(2 ** 63), 1e308, int(1000), int(2 ** 32), randomText(), randomText()]);
const value = (depth) => {
  const r = rnd();
  if (depth <= 0 || r < 0.4) return scalar();
  if (r < 0.65) return Array.from({ length: int(6) }, () => value(depth - 1));
  const object = {};
  for (let n = int(6); n > 0; n--) object[rnd() < 0.8 ? pick(keys) : randomText().slice(0, 20)] = value(depth - 1);
  return object;
};
const chain = (levels, leaf) => {
  const open = rnd() < 0.5 ? ['{"a":', "}"] : ["[", "]"];
  return open[0].repeat(levels) + leaf + open[1].repeat(levels);
};
// The deepest nesting of objects and arrays in a JSON text.
const depthOf = (text) => {
  let depth = 0, deepest = 0, inText = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inText) {
      if (c === "\\") i++;
      else if (c === '"') inText = false;
    } else if (c === '"') inText = true;
    else if (c === "{" || c === "[") deepest = Math.max(deepest, ++depth);
    else if (c === "}" || c === "]") depth--;
  }
  return deepest;
};
const objectText = (nested) => {
  const args = value(1 + int(5));
  const object = typeof args === "object" && args !== null && !Array.isArray(args) ? args : { value: args };
  let text = JSON.stringify(object);
  if (nested) {
    // A deep value under one key, from a few levels to far past the bound.
    const levels = pick([1 + int(510), 510 + int(6), 600 + int(5000), 100000]);
    text = text.slice(0, -1) + (text.length > 2 ? "," : "") + '"deep":' + chain(levels, JSON.stringify(scalar())) + "}";
  }
  return text;
};
const refusable = () => {
  const r = rnd();
  if (r < 0.4) return { kind: "too deep", body: '{"x":' + chain(512 + int(3000), "1") + "}" };
  if (r < 0.6) return { kind: "not an object", body: JSON.stringify(pick([[1], 5, "text", null, [{}]])) };
  if (r < 0.75) {
    const text = objectText(false);
    let body = text.slice(0, int(text.length)) + pick(["", "}", ",", "]", "\u0000", "\\"]);
    // A cut can leave JSON ("{" and "}" make "{}"); these commands must never run.
    try {
      JSON.parse(body);
      body += ",";
    } catch {}
    return { kind: "broken", body };
  }
  // Half of a surrogate pair, written as an escape: the page's JSON takes it, the host's does not.
  if (r < 0.8) return { kind: "lone surrogate", body: '{"path":"' + pick(["\\ud800", "\\udc00x", "\\ud800\\u0041"]) + '"}' };
  const text = new TextEncoder().encode('{"path":"' + randomText().slice(0, 50).replace(/["\\\u0000-\u001f]/g, "") + '"}');
  const bytes = new Uint8Array(text.length + 2);
  const at = 9 + int(Math.max(1, text.length - 11));
  bytes.set(text.subarray(0, at));
  bytes.set(pick([[0xff, 0xfe], [0xc0, 0xaf], [0xed, 0xa0], [0x80, 0x80], [0xf4, 0x90]]), at);
  bytes.set(text.subarray(at), at + 2);
  return { kind: "not UTF-8", body: bytes };
};
const headerOf = (name) => {
  const r = rnd();
  if (r < 0.02) return pick(["%FF%FE", "%00abc", "%", "plugin:%E2%80", "plugin:fs|exists%0A"]);
  return encodeURIComponent(name);
};
const nameOf = () => {
  const r = rnd();
  if (r < 0.05) return randomText().replace(/[\ud800-\udfff]/g, "").slice(0, 1 + int(300));
  if (r < 0.07) return "plugin:fs|" + "x".repeat(int(100000));
  return null;
};

const quoted = (name) => name; // table and granted names are short plain text
const tooDeep = (name) => JSON.stringify("The arguments of " + quoted(name) + " are nested too deeply.");
const notObject = (name) => JSON.stringify("The arguments of " + quoted(name) + " must be a JSON object.");

// A failure's texts go back over WebDriver, which takes no lone surrogate halves.
const plain = (text) => text.replace(/[\ud800-\udfff]/g, "?");
const report = { cases: 0, statuses: {}, kinds: {}, failures: [] };
const fail = (what, c, got) => {
  if (report.failures.length < 10)
    report.failures.push({ what, command: plain(c.name.slice(0, 80)), kind: c.kind, size: c.body.length, status: got.status, body: plain(String(got.body).slice(0, 300)) });
};
const deadline = Date.now() + ms;
const worker = async () => {
  while (Date.now() < deadline) {
    let c;
    const odd = nameOf();
    if (odd !== null) c = { name: odd, header: encodeURIComponent(odd), kind: "odd name", body: objectText(false) };
    else if (rnd() < 0.7) {
      const name = pick(anyInput);
      const r = rnd();
      c = r < 0.75 ? { name, kind: "any", body: objectText(rnd() < 0.25) } : { name, ...refusable() };
    } else c = { name: pick(refusedOnly), ...refusable() };
    if (!c.header) c.header = headerOf(c.name);
    const depth = typeof c.body === "string" ? depthOf(c.body) : 1;
    if (c.kind === "any" && depth > 512) c.kind = "too deep";
    let got;
    try {
      const r = await fetch("plovik-app://localhost/__plovik/invoke", {
        method: "POST", headers: { "Plovik-Command": c.header }, body: c.body, signal: AbortSignal.timeout(15000) });
      const type = r.headers.get("Content-Type") || "";
      got = { status: r.status, body: type.startsWith("application/octet-stream") ? "(bytes)" : await r.text() };
    } catch (error) {
      got = { status: "no answer", body: String(error) };
    }
    report.cases++;
    report.statuses[got.status] = (report.statuses[got.status] || 0) + 1;
    report.kinds[c.kind] = (report.kinds[c.kind] || 0) + 1;
    if (got.status !== 200 && got.status !== 400) { fail("answered or refused", c, got); continue; }
    if (c.header !== encodeURIComponent(c.name)) continue;
    if (c.kind === "too deep" && (got.status !== 400 || got.body !== tooDeep(c.name))) fail("refused as too deep", c, got);
    if (c.kind === "not an object" && (got.status !== 400 || got.body !== notObject(c.name))) fail("refused as not an object", c, got);
    if (c.kind === "lone surrogate" && (got.status !== 400 || got.body !== notObject(c.name))) fail("refused as not UTF-8", c, got);
    if ((c.kind === "broken" || c.kind === "not UTF-8") && (got.status !== 400 || (got.body !== notObject(c.name) && got.body !== tooDeep(c.name))))
      fail("refused as broken", c, got);
    if (got.status === 400) {
      let refusal;
      try { refusal = JSON.parse(got.body); } catch { fail("a refusal is JSON", c, got); continue; }
      const size = typeof refusal === "string" ? refusal.length : JSON.stringify(refusal).length;
      if (size > 1000) fail("a refusal is short", c, got);
    }
  }
};
await Promise.all([worker(), worker(), worker(), worker()]);
return report;
`;

let session;
await runFile("fuzz", { home, current: () => session }, async () => {
  session = await startHost({ plovik, home });
  return runCases("fuzz", [
    ["random invocations are answered or refused and the host stays up", async () => {
      assert.ok(tableNames.length >= 60, `the command table gave ${tableNames.length} names`);
      assert.ok(grantedKeys.length >= 150, `the capability set gave ${grantedKeys.length} keys`);
      const total = { cases: 0, statuses: {}, kinds: {} };
      const failures = [];
      const end = Date.now() + SECONDS * 1000;
      for (let round = 0; Date.now() < end; round++) {
        const got = await session.run(batch, { seed: SEED + round, ms: Math.min(5000, end - Date.now()), anyInput, refusedOnly });
        assert.ok("value" in got, `round ${round} (seed ${SEED + round}) failed in the page: ${JSON.stringify(got).slice(0, 500)}`);
        const report = got.value;
        total.cases += report.cases;
        for (const [k, n] of Object.entries(report.statuses)) total.statuses[k] = (total.statuses[k] || 0) + n;
        for (const [k, n] of Object.entries(report.kinds)) total.kinds[k] = (total.kinds[k] || 0) + n;
        failures.push(...report.failures.map((f) => ({ seed: SEED + round, ...f })));
        // A normal command still answers after every round.
        assert.equal(await expectResolved(session, "test_echo", { value: round }), round);
      }
      console.log(`fuzz: ${total.cases} cases in ${SECONDS} s from seed ${SEED} over ${names.length} names: ` +
        `${JSON.stringify(total.statuses)} ${JSON.stringify(total.kinds)}`);
      assert.deepEqual(failures, []);
      assert.ok(total.cases >= 200, `only ${total.cases} cases ran`);
      assert.deepEqual(await expectResolved(session, "plugin:window|get_all_windows", {}), ["main"]);
    }],
  ]);
});
