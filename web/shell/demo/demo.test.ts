import { describe, expect, it, vi } from "vitest";
import { CANNED_BACKEND, DEMO_ORIGINS, demoFetch, noTemplate } from "./backend";
import { DEMO_NOW, MOCK_FILE_HOST } from "./content";
import { cannedHostAnswer } from "./fake-host";
import { freezeTimeAndRandom, mulberry32 } from "./freeze";
import { chooseDemoKind } from "./kind";
import { setLogSink } from "../log";

describe("choosing the demo kind", () => {
  it.each<[string, string, unknown, string | null, boolean, string | null, boolean]>([
    ["nothing asked", "", undefined, null, false, null, false],
    ["plovikMock true", "?plovikMock=true", undefined, null, false, "web", false],
    ["plovikMock 1 with the desktop kind", "?plovikMock=1&plovikMockKind=desktop", undefined, null, false, "desktop", false],
    ["plovikMock desktop", "?plovikMock=desktop", undefined, null, false, "desktop", false],
    ["a reload keeps the tab's kind", "", undefined, "desktop", false, "desktop", false],
    ["off ends it", "?plovikMock=off", undefined, "web", false, null, true],
    ["0 ends it", "?plovikMock=0", true, "web", false, null, true],
    ["the global comes first", "?plovikMock=web", "desktop", null, false, "desktop", false],
    ["an unknown value is none", "?plovikMock=yes", undefined, null, false, null, false],
    ["the desktop kind alone asks for nothing", "?plovikMockKind=desktop", undefined, null, false, null, false],
    ["the real host never enters it", "?plovikMock=1", true, "web", true, null, true],
  ])("%s", (_, search, global, kept, realHost, kind, forget) => {
    expect(chooseDemoKind({ search, global, kept, realHost })).toEqual({ kind, forget });
  });
});

function target() {
  const crypto = {} as Crypto;
  return { Date, Math: Object.create(Math) as Math, crypto } as { Date: DateConstructor; Math: Math; crypto: Crypto } & Record<string, unknown>;
}

describe("the freeze", () => {
  it("fixes now, leaves other dates alone, and draws every random value from one seeded generator", () => {
    const t = target();
    expect(freezeTimeAndRandom(t, DEMO_NOW, 7)).toBe(true);
    expect([t.Date.now(), new t.Date().getTime(), new t.Date(0).getTime(), new t.Date(2020, 0, 2).getFullYear()]).toEqual([DEMO_NOW, DEMO_NOW, 0, 2020]);
    expect(new t.Date()).toBeInstanceOf(t.Date);
    const reference = mulberry32(7);
    expect([t.Math.random(), t.Math.random()]).toEqual([reference(), reference()]);
    const bytes = t.crypto.getRandomValues(new Uint8Array(4));
    expect([...bytes]).toEqual([0, 1, 2, 3].map(() => Math.floor(reference() * 256)));
    expect(t.crypto.randomUUID()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("a second freeze changes nothing, and two pages frozen alike draw alike", () => {
    const a = target();
    const b = target();
    freezeTimeAndRandom(a, DEMO_NOW, 7);
    freezeTimeAndRandom(b, DEMO_NOW, 7);
    const random = a.Math.random;
    expect(freezeTimeAndRandom(a, 0, 8)).toBe(false);
    expect([a.Math.random === random, a.Date.now()]).toEqual([true, DEMO_NOW]);
    a.Math.random();
    b.Math.random();
    expect(a.crypto.randomUUID()).toBe(b.crypto.randomUUID());
  });
});

describe("the demo's answers", () => {
  const backend = (body: unknown) => new Request(`${DEMO_ORIGINS.backend}/api/query`, { method: "POST", body: typeof body === "string" ? body : JSON.stringify(body) });

  it("answers backend functions from the canned table, null for any other, and 400 without a path", async () => {
    const real = vi.fn(async () => new Response("real"));
    const f = demoFetch(real as unknown as typeof fetch, () => "<html></html>");
    const value = async (body: unknown) => (await (await f(backend(body))).json()) as { status: string; value: unknown };
    expect(await value({ path: "files:access", args: [{ fileId: "mock-locked-design" }] })).toEqual({ status: "success", value: "sign-in", logLines: [] });
    expect((await value({ path: "files:access", args: [{ fileId: "mock-landing" }] })).value).toBe("mine");
    expect((await value({ path: "nothing:here", args: [] })).value).toBeNull();
    expect((await f(backend("not json"))).status).toBe(400);
    expect(await (await f(`${DEMO_ORIGINS.backend}/api/query_ts`)).json()).toEqual({ ts: String(DEMO_NOW) });
    expect(await (await f(`${DEMO_ORIGINS.auth}/api/auth/get-session`)).json()).toMatchObject({ user: { anonymous: false } });
    expect(await (await f(`${DEMO_ORIGINS.auth}/api/auth/convex/token`)).json()).toEqual({ token: "demo-token" });
    expect(await (await f("https://example.com/x")).text()).toBe("real");
    expect(real).toHaveBeenCalledTimes(1);
    expect(CANNED_BACKEND["auth:providers"](undefined)).toEqual({ google: true, apple: true, appleWeb: true, demo: false });
  });

  it("serves each demo design's page once made, and says when its template is missing", async () => {
    const made: string[] = [];
    const logged: string[] = [];
    setLogSink((entry) => void logged.push(`[${entry.scope}] ${entry.message}`));
    const f = demoFetch(fetch, (templateId, name) => {
      made.push(templateId);
      if (templateId === "pricing") throw noTemplate(templateId);
      return `<title>${name}</title>`;
    });
    expect(await (await f(`${MOCK_FILE_HOST}/designs/mock-landing.html`)).text()).toBe("<title>Harbour landing page</title>");
    await f(`${MOCK_FILE_HOST}/designs/mock-landing.html`);
    expect(made).toEqual(["landing-page"]);
    expect((await f(`${MOCK_FILE_HOST}/designs/mock-pricing.html`)).status).toBe(500);
    expect(logged).toEqual(["[Mock] Could not make a mock design file"]);
    expect((await f(`${MOCK_FILE_HOST}/designs/nobody.html`)).status).toBe(404);
    expect(await (await f(`${MOCK_FILE_HOST}/upload`, { method: "POST" })).json()).toEqual({ storageId: "demo-storage" });
    expect(noTemplate("x").message).toBe('There is no template "x".');
    setLogSink(null);
  });

  it("answers the fake host's commands from its table and null for others", () => {
    expect([cannedHostAnswer("title_bar_height"), cannedHostAnswer("is_full_screen"), cannedHostAnswer("plugin:event|listen"), cannedHostAnswer("save_window_restore")]).toEqual([38, false, 1, null]);
    expect(cannedHostAnswer("mcp_stdio_command")).toEqual({ command: "/Applications/Plovik.app/Contents/MacOS/plovik-sidecars", args: ["mcp-stdio"] });
  });
});
