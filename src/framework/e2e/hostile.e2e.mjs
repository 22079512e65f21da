// Hostile input from the main window's own page: nesting far past what any command needs, huge
// names and paths, variables that would change how the companion loads. The host stays up, refuses
// with a short sentence, and answers a normal command afterwards.
import assert from "node:assert/strict";
import { expectResolved, makeHome, plovikFromArgs, runCases, runFile, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;
await runFile("hostile", { home, current: () => session }, async () => {
  session = await startHost({ plovik, home });
  // The body is built in the page, so that megabytes of JSON never cross the WebDriver wire, and
  // posted by hand, as a page that bypasses the injected invoke would.
  const post = (command, body) =>
    session.run(
      `const nest = (n) => '{"a":'.repeat(n) + "1" + "}".repeat(n);
       const list = (n) => "[".repeat(n) + "]".repeat(n);
       const body = (${body})(nest, list);
       const r = await fetch("plovik-app://localhost/__plovik/invoke", {
         method: "POST", headers: { "Plovik-Command": encodeURIComponent(args[0]) }, body });
       return { status: r.status, body: await r.text() };`,
      command,
    );
  const stillUp = async () => assert.equal(await expectResolved(session, "test_echo", { value: "still here" }), "still here");
  const tooDeep = (command) => JSON.stringify(`The arguments of ${command} are nested too deeply.`);

  return runCases("hostile", [
    ["deeply nested invocations are refused before any handler runs", async () => {
      const rows = [
        ["plugin:event|emit", `(nest) => '{"event":"ping","payload":' + nest(100000) + "}"`],
        ["plugin:event|emit", `(nest) => '{"event":"ping","payload":' + nest(70000) + "}"`],
        ["plugin:fs|exists", `(nest) => '{"path":"/tmp/x","extra":' + nest(100000) + "}"`],
        ["set_design_icon", `(nest) => '{"path":"/tmp/a.plovik","png":"","extra":' + nest(100000) + "}"`],
        ["test_echo", `(nest, list) => '{"value":' + list(1000000) + "}"`],
        ["test_echo", `(nest, list) => list(1000000)`],
        ["test_touch", `(nest) => '{"x":' + nest(512) + "}"`],
        ["test_echo", `(nest, list) => "[".repeat(1000000)`],
      ];
      for (const [command, body] of rows) {
        const got = await post(command, body);
        assert.deepEqual(got.value, { status: 400, body: tooDeep(command) }, `${command} ${body}`);
        await stillUp();
      }
      assert.equal(await expectResolved(session, "test_touch", {}), 1, "the refused test_touch never ran");
    }],
    ["511 and 512 levels behave as before, 513 are refused", async () => {
      for (const levels of [511, 512, 513]) {
        // The invocation's own object is the first level.
        const got = await post("test_echo", `(nest) => '{"value":' + nest(${levels - 1}) + "}"`);
        if (levels > 512) {
          assert.deepEqual(got.value, { status: 400, body: tooDeep("test_echo") });
          continue;
        }
        assert.equal(got.value.status, 200, `${levels} levels: ${got.value.body.slice(0, 200)}`);
        let value = JSON.parse(got.value.body);
        let depth = 0;
        while (typeof value === "object" && value !== null) (value = value.a), depth++;
        assert.deepEqual([depth, value], [levels - 1, 1]);
      }
      // An event of 511 levels reaches its listener whole.
      const heard = await session.run(`const i = window.__PLOVIK_INTERNALS__;
        let heard;
        const got = new Promise((resolve) => (heard = resolve));
        const handler = i.transformCallback((e) => heard(e.payload));
        const id = await i.invoke("plugin:event|listen", { event: "deep-ping", target: { kind: "Any" }, handler });
        const nest = (n) => '{"a":'.repeat(n) + "1" + "}".repeat(n);
        const r = await fetch("plovik-app://localhost/__plovik/invoke", {
          method: "POST", headers: { "Plovik-Command": "plugin:event|emit" },
          body: '{"event":"deep-ping","payload":' + nest(510) + "}" });
        const payload = await Promise.race([got, new Promise((resolve) => setTimeout(() => resolve("none"), 10000))]);
        await i.invoke("plugin:event|unlisten", { event: "deep-ping", eventId: id });
        let depth = 0;
        for (let v = payload; typeof v === "object" && v !== null; v = v.a) depth++;
        return { status: r.status, depth };`);
      assert.deepEqual(heard.value, { status: 200, depth: 510 });
      await stillUp();
    }],
    ["a megabyte path, name or command comes back in a short sentence", async () => {
      const rows = [
        ["plugin:fs|exists", `() => JSON.stringify({ path: "/" + "p".repeat(1 << 20) })`, /is outside the allowed folders\.$/],
        ["plugin:fs|read_text_file", `() => JSON.stringify({ path: "p".repeat(1 << 20) })`, /is not absolute\.$/],
        ["plugin:opener|open_url", `() => JSON.stringify({ url: "vscode://" + "u".repeat(1 << 20) })`, /may not be opened\.$/],
        ["plugin:window|set_title", `() => JSON.stringify({ label: "w".repeat(1 << 20), value: "x" })`, /^There is no window labelled w+…\.$/],
        ["c".repeat(10000), `() => "{}"`, /^Command c+… not found$/],
        ["plugin:x|" + "c".repeat(10000), `() => "{}"`, /^Command plugin:x\|c+… not allowed by ACL$/],
      ];
      for (const [command, body, says] of rows) {
        const got = await post(command, body);
        assert.equal(got.value.status, 400, command.slice(0, 40));
        const sentence = JSON.parse(got.value.body);
        assert.ok(sentence.length < 300, `${command.slice(0, 40)}: ${sentence.length} characters`);
        assert.match(sentence, says);
      }
      await stillUp();
    }],
    ["the companion is never started with the loader's variables or unknown ones", async () => {
      for (const name of ["LD_PRELOAD", "LD_LIBRARY_PATH", "GCONV_PATH", "PLOVIK_UNKNOWN"]) {
        const got = await post("plugin:shell|spawn", `() => JSON.stringify({ program: "binaries/plovik-sidecars", args: ["cli"],
            options: { env: { PLOVIK_MCP_AGENT: "chat", ${name}: "/tmp/x.so" } }, onEvent: "__CHANNEL__:1" })`);
        assert.deepEqual(got.value, { status: 400, body: JSON.stringify(`The variable ${name} may not be set for binaries/plovik-sidecars.`) });
      }
      await stillUp();
    }],
  ]);
});
