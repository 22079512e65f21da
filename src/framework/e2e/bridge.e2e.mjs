// The page ⇄ host bridge in the real window: invocations, replies, rejections, channels, events
// and the requests the bridge refuses.
import assert from "node:assert/strict";
import { expectRejected, expectResolved, makeHome, plovikFromArgs, runCases, runFile, sleep, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;
await runFile("bridge", { home, current: () => session }, async () => {
  session = await startHost({ plovik, home });
  const rejected = (cmd, args) => expectRejected(session, cmd, args);
  const resolved = (cmd, args) => expectResolved(session, cmd, args);
  // Posts to the bridge by hand, to send what the injected invoke never would.
  const rawPost = (headers, body, method = "POST") =>
    session.run(
      `const r = await fetch("plovik-app://localhost/__plovik/invoke", { method: args[2], headers: args[0], body: args[1] });
       return { status: r.status, body: await r.text() };`,
      headers,
      body,
      method,
    );

  return runCases("bridge", [
    ["the injected object names its window and the version, hidden and frozen", async () => {
      const got = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        try { window.__PLOVIK_INTERNALS__ = null; } catch {}
        try { i.invoke = null; } catch {}
        return { label: i.metadata.currentWindow.label, version: i.metadata.appVersion,
                 listed: Object.keys(window).includes("__PLOVIK_INTERNALS__"), frozen: Object.isFrozen(i),
                 kept: window.__PLOVIK_INTERNALS__ === i && typeof i.invoke === "function",
                 secure: window.isSecureContext };`);
      assert.deepEqual(got.value, { label: "main", version: "0.0.1-122", listed: false, frozen: true, kept: true, secure: true });
    }],
    ["JSON values make the round trip unchanged", async () => {
      const values = [null, true, 0, -1.5, 2 ** 53 - 1, "", "é ✓ \u2028 \"quoted\" </script>", [1, [2, { a: null }]], { nested: { list: [], text: "x" } }];
      for (const value of values) assert.deepEqual(await resolved("test_echo", { value }), value);
      assert.equal(await resolved("test_echo", {}), null);
    }],
    ["raw bytes arrive as an ArrayBuffer", async () => {
      for (const length of [0, 1, 70000]) {
        const got = await session.run(`const b = await window.__PLOVIK_INTERNALS__.invoke("test_bytes", { length: args[0] });
          const v = new Uint8Array(b);
          let same = true;
          for (let i = 0; i < v.length; i++) if (v[i] !== i % 251) { same = false; break; }
          return { buffer: b instanceof ArrayBuffer, length: b.byteLength, same };`, length);
        assert.deepEqual(got.value, { buffer: true, length, same: true });
      }
    }],
    ["rejections carry a text or a record", async () => {
      assert.equal(await rejected("test_reject_text", { message: "boom" }), "boom");
      assert.deepEqual(await rejected("test_reject_record", {}), { code: "not_found", message: "Nothing is stored under that name." });
    }],
    ["names that are not commands are not found", async () => {
      for (const name of ["nope", "Test_echo", "test_echo ", "plugin"])
        assert.equal(await rejected(name, {}), `Command ${name} not found`);
    }],
    ["malformed invocations reject with a sentence and the host stays up", async () => {
      for (const args of [5, [1], "text", null])
        assert.equal(await rejected("test_echo", args), "The arguments of test_echo must be a JSON object.");
      let got = await rawPost({ "Content-Type": "application/json" }, "{}");
      assert.deepEqual(got.value, { status: 400, body: '"The invocation names no command."' });
      got = await rawPost({ "Plovik-Command": "test_echo" }, "{not json");
      assert.deepEqual(got.value, { status: 400, body: '"The arguments of test_echo must be a JSON object."' });
      got = await rawPost({ "Plovik-Command": encodeURIComponent("test echo") }, "{}");
      assert.deepEqual(got.value, { status: 400, body: '"Command test echo not found"' });
      got = await rawPost({ "Plovik-Command": "test_echo" }, undefined, "GET");
      assert.equal(got.value.status, 405);
      assert.deepEqual(await resolved("test_echo", { value: "still here" }), "still here");
    }],
    ["plugin commands pass the access check", async () => {
      assert.equal(await resolved("plugin:app|version", {}), "0.0.1-122");
      assert.equal(await resolved("plugin:app|name", {}), "Plovik");
      assert.equal(await resolved("plugin:app|identifier", {}), "com.plovik.desktop");
      for (const key of ["plugin:window|show", "plugin:window|hide", "plugin:nothing|at_all"])
        assert.equal(await rejected(key, {}), `Command ${key} not allowed by ACL`);
      const refusal = await rejected("plugin:path|basename", {});
      assert.match(refusal, /^invalid args `path` for command `plugin:path\|basename`: /);
      assert.equal(await resolved("plugin:path|basename", { path: "/a/b.txt", ext: ".txt" }), "b");
      const appData = await resolved("plugin:path|resolve_directory", { directory: "appData" });
      assert.equal(appData, `${home.env.XDG_DATA_HOME}/com.plovik.desktop`);
      assert.deepEqual(await resolved("plugin:window|get_all_windows", {}), ["main"]);
      assert.equal(await resolved("plugin:window|title", {}), "Plovik");
    }],
    ["every invocation is answered exactly once", async () => {
      assert.equal(await resolved("test_answer_twice", {}), "first");
      assert.equal(await rejected("test_no_answer", {}), "The command ended without an answer.");
    }],
    ["channel messages from many threads arrive numbered in order, then the end", async () => {
      const got = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        const frames = [];
        let ended;
        const finished = new Promise((resolve) => (ended = resolve));
        const id = i.transformCallback((frame) => { frames.push(frame); if (frame.end) ended(); });
        const answer = await i.invoke("test_channel", { onEvent: "__CHANNEL__:" + id, count: 300 });
        await Promise.race([finished, new Promise((r) => setTimeout(r, 10000))]);
        await new Promise((r) => setTimeout(r, 200));
        i.unregisterCallback(id);
        return { answer, frames };`);
      const { answer, frames } = got.value;
      assert.equal(answer, 300);
      assert.equal(frames.length, 301, "300 messages and one end marker, nothing after it");
      frames.slice(0, 300).forEach((frame, n) => assert.equal(frame.index, n));
      assert.deepEqual(new Set(frames.slice(0, 300).map((f) => f.message.n)).size, 300);
      assert.deepEqual(frames[300], { index: 300, end: true });
    }],
    ["a channel argument that names no callback is refused", async () => {
      assert.match(await rejected("test_channel", { onEvent: "__CHANNEL__:abc", count: 1 }), /does not name a channel/);
      assert.match(await rejected("test_channel", { onEvent: 7, count: 1 }), /channel/);
    }],
    ["callbacks the page does not know are ignored", async () => {
      const got = await session.run(`window.__PLOVIK_INTERNALS__.runCallback(987654, {}); return "fine";`);
      assert.equal(got.value, "fine");
    }],
    ["asynchronous commands answer independently", async () => {
      const got = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        const order = [];
        await Promise.all([i.invoke("test_slow", { ms: 600 }).then(() => order.push("slow")),
                           i.invoke("test_slow", { ms: 50 }).then(() => order.push("fast"))]);
        return order;`);
      assert.deepEqual(got.value, ["fast", "slow"]);
    }],
    ["sub-frames get no bridge", async () => {
      const got = await session.run(`const make = (attrs) => new Promise((resolve) => {
          const f = document.createElement("iframe");
          Object.assign(f, attrs);
          f.onload = () => resolve(f);
          document.body.appendChild(f);
        });
        const same = await make({ src: "plovik-app://localhost/index.html" });
        const srcdoc = await make({ srcdoc: "<p>x</p>" });
        const result = { same: typeof same.contentWindow.__PLOVIK_INTERNALS__,
                         srcdoc: typeof srcdoc.contentWindow.__PLOVIK_INTERNALS__ };
        same.remove(); srcdoc.remove();
        return result;`);
      assert.deepEqual(got.value, { same: "undefined", srcdoc: "undefined" });
    }],
    ["a sandboxed frame's request to the bridge is refused", async () => {
      const got = await session.run(`return await new Promise((resolve) => {
          const f = document.createElement("iframe");
          f.setAttribute("sandbox", "allow-scripts");
          window.addEventListener("message", (e) => { f.remove(); resolve(e.data); }, { once: true });
          f.srcdoc = "<script>fetch('plovik-app://localhost/__plovik/invoke', { method: 'POST', headers: { 'Plovik-Command': 'test_touch' }, body: '{}' })" +
            ".then((r) => r.text().then((t) => parent.postMessage({ status: r.status, body: t }, '*')), (e) => parent.postMessage({ failed: String(e) }, '*'));<\\/script>";
          document.body.appendChild(f);
          setTimeout(() => resolve({ timeout: true }), 8000);
        });`);
      assert.ok(!got.value.timeout, "the frame should report back");
      assert.ok(got.value.failed || got.value.status === 403, JSON.stringify(got.value));
      assert.equal(await resolved("test_touch", {}), 1, "the refused request never ran");
    }],
    ["an async command whose page went away is dropped and the host carries on", async () => {
      await session.run(`window.__PLOVIK_INTERNALS__.invoke("test_slow", { ms: 800 });
        setTimeout(() => location.reload(), 50); return true;`);
      await sleep(1500);
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      assert.equal(await resolved("test_echo", { value: "after reload" }), "after reload");
    }],
    ["channel messages meant for a page that went away never reach the next page", async () => {
      const old = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        let id = 0;
        for (let n = 0; n < 3; n++) id = i.transformCallback(() => {});
        i.invoke("test_channel", { onEvent: "__CHANNEL__:" + id, count: 5, delayMs: 900 }).catch(() => {});
        setTimeout(() => location.reload(), 50);
        return id;`);
      await sleep(300);
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      const got = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        window.__stale = [];
        let id = 0;
        while (id < args[0]) id = i.transformCallback((frame) => window.__stale.push(frame));
        await new Promise((r) => setTimeout(r, 1800));
        return { id, stale: window.__stale };`, old.value);
      assert.equal(got.value.id, old.value, "the new page reuses the callback id");
      assert.deepEqual(got.value.stale, []);
    }],
    ["a page of another origin in an editor window gets no bridge and is refused", async () => {
      await session.request("POST", "/url", { url: "about:blank" });
      const got = await session.run(`let status;
        try {
          const r = await fetch("plovik-app://localhost/__plovik/invoke", { method: "POST", headers: { "Plovik-Command": "test_touch" }, body: "{}" });
          status = r.status;
        } catch (e) { status = "refused"; }
        return { bridge: typeof window.__PLOVIK_INTERNALS__, status };`);
      assert.equal(got.value.bridge, "undefined");
      assert.ok(got.value.status === "refused" || got.value.status === 403, JSON.stringify(got.value));
      await session.request("POST", "/url", { url: "plovik-app://localhost/" });
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      assert.equal(await resolved("test_touch", {}), 2, "the refused request never ran");
    }],
    ["events: emit reaches every window, emit_to only its window", async () => {
      const first = await session.windowHandle();
      const listen = `const i = window.__PLOVIK_INTERNALS__;
        window.__events = [];
        window.__ids = {};
        for (const name of ["ping", "host-ping"]) {
          const handler = i.transformCallback((e) => window.__events.push(e));
          window.__ids[name] = await i.invoke("plugin:event|listen", { event: name, target: { kind: "Any" }, handler });
        }
        return i.metadata.currentWindow.label;`;
      assert.equal((await session.run(listen)).value, "main");
      const second = await session.newWindow();
      await session.switchTo(second);
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      assert.equal((await session.run(listen)).value, "main-2");
      const take = async (handle) => {
        await session.switchTo(handle);
        await sleep(300);
        return (await session.run("const e = window.__events; window.__events = []; return e;")).value;
      };

      await resolved("plugin:event|emit", { event: "ping", payload: { n: 1 } });
      await resolved("plugin:event|emit_to", { target: { kind: "WebviewWindow", label: "main" }, event: "ping", payload: { n: 2 } });
      await resolved("test_emit", { event: "host-ping", label: "main-2", payload: "to one" });
      await resolved("test_emit", { event: "host-ping", payload: "to all" });
      const inSecond = await take(second);
      const inFirst = await take(first);
      const shape = (list) => list.map((e) => [e.event, e.payload]);
      assert.deepEqual(shape(inFirst), [["ping", { n: 1 }], ["ping", { n: 2 }], ["host-ping", "to all"]]);
      assert.deepEqual(shape(inSecond), [["ping", { n: 1 }], ["host-ping", "to one"], ["host-ping", "to all"]]);
      assert.ok(inFirst.every((e) => typeof e.id === "number"));

      const ids = (await session.run("return window.__ids;")).value;
      await resolved("plugin:event|unlisten", { event: "ping", eventId: ids.ping });
      await resolved("plugin:event|emit", { event: "ping", payload: 3 });
      assert.deepEqual(await take(first), []);
      assert.deepEqual(shape(await take(second)), [["ping", 3]]);
      assert.match(await rejected("plugin:event|emit", { event: "bad name!", payload: 1 }), /Event names may only contain/);
      assert.deepEqual(await resolved("plugin:window|get_all_windows", {}), ["main", "main-2"]);
    }],
  ]);
});
