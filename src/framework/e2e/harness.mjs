// Starts the host under WebKitWebDriver with throwaway folders and drives its pages over raw
// WebDriver HTTP. Every test starts its own host and always stops what it started.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, chmodSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const DRIVER = process.env.WEBKIT_WEBDRIVER || "/usr/bin/WebKitWebDriver";

// Whatever a test started goes when its process ends, also when a time-out kills it.
const started = { drivers: new Set(), displays: new Set(), homes: new Set() };
process.on("exit", () => {
  for (const pid of [...started.drivers, ...started.displays]) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {}
  }
  for (const root of started.homes) rmSync(root, { recursive: true, force: true });
});
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => process.exit(1));

export function plovikFromArgs() {
  const binary = process.argv[2];
  if (!binary) throw new Error("usage: node <test> <path to the built plovik>");
  return binary;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// A home of its own: data, config, cache and runtime folders the host may fill.
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), "plovik-e2e-"));
  for (const dir of ["data", "config", "cache", "runtime"]) mkdirSync(join(root, dir));
  chmodSync(join(root, "runtime"), 0o700);
  started.homes.add(root);
  return {
    root,
    env: {
      // The app keeps files in the home folder itself (~/.plovik): a test's app never reaches the real one.
      HOME: root,
      XDG_DATA_HOME: join(root, "data"),
      XDG_CONFIG_HOME: join(root, "config"),
      XDG_CACHE_HOME: join(root, "cache"),
      XDG_RUNTIME_DIR: join(root, "runtime"),
    },
    remove: () => {
      rmSync(root, { recursive: true, force: true });
      started.homes.delete(root);
    },
  };
}

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async request(method, path, body) {
    const response = await withTimeout(
      fetch(`${this.base}/session/${this.id}${path}`, {
        method,
        headers: body === undefined ? {} : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      }),
      60000,
      `${method} ${path}`,
    );
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  // Runs `body` as an async function of `args` in the current page and returns its JSON result.
  // A rejection comes back as {rejected: value} so that tests can look at what the page got.
  async run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value: value === undefined ? null : value }),
              (error) => done({ rejected: error instanceof Error ? { error: String(error.message) } : error }));`;
    return this.request("POST", "/execute/async", { script, args });
  }

  async invoke(cmd, args) {
    return this.run("return await window.__PLOVIK_INTERNALS__.invoke(args[0], args[1]);", cmd, args);
  }

  title() {
    return this.request("GET", "/title");
  }

  async waitFor(body, ms = 20000) {
    const end = Date.now() + ms;
    for (;;) {
      const got = await this.run(body);
      if (got.value) return got.value;
      if (Date.now() > end) throw new Error(`waited ${ms} ms for: ${body}`);
      await sleep(100);
    }
  }

  windowHandle() {
    return this.request("GET", "/window");
  }
  async newWindow() {
    const { handle } = await this.request("POST", "/window/new", { type: "window" });
    return handle;
  }
  switchTo(handle) {
    return this.request("POST", "/window", { handle });
  }
}

// An invocation that must resolve: its value, or a failed assertion naming what came back.
export async function expectResolved(session, cmd, args) {
  const got = await session.invoke(cmd, args);
  assert.ok("value" in got, `${cmd} should resolve, got ${JSON.stringify(got)}`);
  return got.value;
}

// An invocation that must reject: what it rejected with.
export async function expectRejected(session, cmd, args) {
  const got = await session.invoke(cmd, args);
  assert.ok("rejected" in got, `${cmd} should reject, got ${JSON.stringify(got)}`);
  return got.rejected;
}

// An X display of one session's own, so that windows of tests running side by side never cover
// each other or take each other's keyboard focus. Xvfb picks a free number itself and writes it
// on the descriptor it is given. Without Xvfb the session uses the display it was started on.
async function startDisplay() {
  if (!existsSync("/usr/bin/Xvfb")) return { display: process.env.DISPLAY, stop: () => {} };
  const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
    detached: true,
  });
  started.displays.add(xvfb.pid);
  const stop = () => {
    try {
      process.kill(-xvfb.pid, "SIGKILL");
    } catch {}
    started.displays.delete(xvfb.pid);
  };
  try {
    const number = await withTimeout(
      new Promise((resolve, reject) => {
        let text = "";
        xvfb.stdio[3].on("data", (chunk) => {
          text += chunk;
          if (text.includes("\n")) resolve(text.trim());
        });
        xvfb.once("exit", (code) => reject(new Error(`Xvfb ended with ${code} before it took a display`)));
      }),
      20000,
      "starting Xvfb",
    );
    xvfb.stdio[3].destroy();
    return { display: `:${number}`, stop };
  } catch (error) {
    stop();
    throw error;
  }
}

// The driver gives the host a port for its automation server that it found free a moment before;
// a host started at the same moment can take it first. The host then says so, and the driver
// never gets its session.
const INSPECTOR_PORT_TAKEN = /Failed to start remote inspector server on .*Address already in use/;

class InspectorPortTaken extends Error {}

// Starts WebKitWebDriver, which starts the host with `--automation` on a display of its own, and
// opens a session whose first window has loaded the app page. `session.display` names the display.
// With `output`, every line the driver, the host and its web processes write goes to it as well.
// A start that lost its automation port to another host's start is tried again.
export async function startHost(options) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startHostOnce(options);
    } catch (error) {
      if (!(error instanceof InspectorPortTaken) || attempt >= 3) throw error;
      console.warn(`${error.message}; starting the host again`);
    }
  }
}

async function startHostOnce({ plovik, home, env = {}, args = [], output }) {
  const port = await freePort();
  const screen = await startDisplay();
  const driver = spawn(DRIVER, [`--port=${port}`], {
    env: { ...process.env, ...home.env, DISPLAY: screen.display, PLOVIK_TEST_COMMANDS: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  started.drivers.add(driver.pid);
  let portTaken;
  const lostPort = new Promise((_, reject) => (portTaken = reject));
  lostPort.catch(() => {});
  for (const [stream, echo] of [[driver.stdout, process.stdout], [driver.stderr, process.stderr]]) {
    let rest = "";
    stream.on("data", (chunk) => {
      echo.write(chunk);
      const lines = (rest + chunk).split("\n");
      rest = lines.pop();
      for (const line of lines) {
        if (INSPECTOR_PORT_TAKEN.test(line)) portTaken(new InspectorPortTaken("the host's automation port was taken by another program"));
        output?.(line);
      }
    });
  }
  const base = `http://127.0.0.1:${port}`;
  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    try {
      process.kill(-driver.pid, "SIGTERM");
    } catch {}
    await Promise.race([new Promise((r) => driver.once("exit", r)), sleep(3000)]);
    try {
      process.kill(-driver.pid, "SIGKILL");
    } catch {}
    started.drivers.delete(driver.pid);
    screen.stop();
  };
  try {
    const end = Date.now() + 15000;
    for (;;) {
      try {
        const status = await fetch(`${base}/status`);
        if (status.ok) break;
      } catch {}
      if (Date.now() > end) throw new Error("WebKitWebDriver did not start");
      await sleep(100);
    }
    // The driver starts the host as it takes this request: the host's start, for timings.
    const startedAt = Date.now();
    const response = await withTimeout(
      Promise.race([lostPort, fetch(`${base}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          capabilities: {
            alwaysMatch: { "webkitgtk:browserOptions": { binary: plovik, args: ["--automation", ...args] } },
          },
        }),
      })]),
      60000,
      "starting a session",
    );
    const reply = await response.json();
    if (!response.ok) throw new Error(`no session: ${JSON.stringify(reply.value)}`);
    const session = new Session(base, reply.value.sessionId, driver);
    session.display = screen.display;
    session.startedAt = startedAt;
    session.screenshot = (file) => screenshot(file, screen.display);
    session.stop = async () => {
      try {
        await withTimeout(fetch(`${base}/session/${session.id}`, { method: "DELETE" }), 10000, "ending the session");
      } catch {}
      await stop();
    };
    await session.waitFor("return document.readyState === 'complete' && location.href.startsWith('plovik-app://');");
    return session;
  } catch (error) {
    await stop();
    throw error;
  }
}

// A screenshot of the X display as a PNG file, and the mean colour of a region of it (0–255).
export function screenshot(file, display = process.env.DISPLAY) {
  execFileSync("import", ["-window", "root", file], { timeout: 20000, env: { ...process.env, DISPLAY: display } });
  return file;
}

export function meanColour(file, { x, y, width, height }) {
  const out = execFileSync(
    "convert",
    [file, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-scale", "1x1!", "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"],
    { timeout: 20000 },
  ).toString();
  const [r, g, b] = out.trim().split(/\s+/).map(Number);
  return { r, g, b };
}

// Runs named cases in order; a failure is printed and makes the process exit non-zero.
export async function runCases(name, cases) {
  let failed = 0;
  for (const [title, fn] of cases) {
    const started = Date.now();
    try {
      await fn();
      console.log(`ok   ${name}: ${title} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}: ${title}\n     ${error && error.stack ? error.stack : error}`);
    }
  }
  return failed;
}

// The frame of one test file: `body` returns how many cases failed, and anything it throws counts
// as a failure too. However it ends, the host `current()` names at that moment is stopped (a file
// may restart its host) and the home is removed; then the process exits with the outcome.
export async function runFile(name, { home, current }, body) {
  let failed = 1;
  try {
    failed = await body();
  } catch (error) {
    console.log(`FAIL ${name}: ${error.stack || error}`);
    failed = 1;
  } finally {
    const session = current();
    if (session) await session.stop();
    home.remove();
  }
  process.exit(failed ? 1 : 0);
}
