import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript } from "../../../test-support/bundle";
import { hostBinary, loadHarness, missingForHost, type HostHarness, type HostSession } from "../../../test-support/host";
import { CAPTURE_CASES, captureBody } from "./fixtures";

// The host's web view computes styles its own way: the same table must hold there.
const missing = missingForHost("the capture tests in the host window");

let session: HostSession & { request(method: string, path: string, body?: unknown): Promise<unknown> };
let home: ReturnType<HostHarness["makeHome"]>;
let script = "";

beforeAll(async () => {
  if (missing.length > 0) return;
  script = await buildTestScript(resolve(__dirname, "entry.ts"), "PlovikCapture");
  const harness = await loadHarness();
  home = harness.makeHome();
  session = (await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } })) as typeof session;
  await session.request("POST", "/timeouts", { script: 60_000 });
  await session.waitFor("return !!document.body;", 60_000);
}, 120_000);

afterAll(async () => {
  await session?.stop();
  home?.remove();
});

describe.skipIf(missing.length > 0)("capturing pages in the host's web view", () => {
  it.each(CAPTURE_CASES.map((c) => [c.name, c] as const))("%s", { timeout: 90_000 }, async (_name, c) => {
    const answer = await session.run(captureBody(script, c.html, Boolean(c.overlays), c.maxNodes));
    expect(answer.rejected).toBeUndefined();
    const { capture, hidden } = JSON.parse(answer.value as string);
    expect(c.pick(capture, hidden)).toEqual(c.expected);
  });
});
