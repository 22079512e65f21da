import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript } from "../../../test-support/bundle";
import { hostBinary, loadHarness, missingForHost, type HostHarness, type HostSession } from "../../../test-support/host";
import { landingPage } from "../../e2e/landing";
import { BREAK_PAGES, breaksBody, type MeasuredBreaks } from "./wrapping";

// The host's web view lays text out with its own fonts and shaping: the breaks must agree there too.
const missing = missingForHost("the line break tests in the host window");

let session: HostSession & { request(method: string, path: string, body?: unknown): Promise<unknown> };
let home: ReturnType<HostHarness["makeHome"]>;
let script = "";

beforeAll(async () => {
  if (missing.length > 0) return;
  script = await buildTestScript(resolve(__dirname, "breaks-entry.ts"), "PlovikBreaks");
  const harness = await loadHarness();
  home = harness.makeHome();
  session = (await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } })) as typeof session;
  await session.request("POST", "/timeouts", { script: 120_000 });
  await session.waitFor("return !!document.body;", 120_000);
}, 180_000);

afterAll(async () => {
  await session?.stop();
  home?.remove();
});

describe.skipIf(missing.length > 0)("line breaks of wrapping texts in the host's web view", () => {
  it.each(BREAK_PAGES(landingPage))("%s: the same as measuring every character", { timeout: 150_000 }, async (_name, html, atLeast) => {
    const answer = await session.run(breaksBody(script, html));
    expect(answer.rejected).toBeUndefined();
    const texts = JSON.parse(answer.value as string) as MeasuredBreaks[];
    expect(texts.length).toBeGreaterThanOrEqual(atLeast);
    expect(texts.map((t) => [t.text, t.measured])).toEqual(texts.map((t) => [t.text, t.literal]));
  });
});
