import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

const find = vi.fn(async () => []);
const access = () => ({ find, read: vi.fn(), readSaved: vi.fn(), open: vi.fn(), discard: vi.fn(), isOpen: () => false, watchOpen: () => () => undefined });

type Internals = { metadata: { currentWindow: { label: string } } };
type FakeWindow = { __PLOVIK_INTERNALS__?: Internals; location?: { href: string }; history?: { state: unknown; replaceState: (s: unknown, t: string, a: string) => void } };
const host = globalThis as { window?: FakeWindow };

// The first import transforms the whole Home screen; done once here, under the hook's longer limit,
// so that on a busy machine no single case spends its own time limit on it.
beforeAll(async () => {
  await import("./install");
  vi.resetModules();
}, 120_000);

afterEach(() => {
  delete host.window;
  find.mockClear();
  vi.resetModules();
});

/** The host's window object as the page sees it, at `address` when given. */
function fakeWindow(label: string | null, address?: string) {
  if (label !== null) host.window = { __PLOVIK_INTERNALS__: { metadata: { currentWindow: { label } } } };
  if (host.window && address) {
    const fake = host.window;
    fake.location = { href: address };
    fake.history = { state: null, replaceState: (_s, _t, next) => (fake.location = { href: new URL(next, address).href }) };
  }
}

async function installIn(label: string | null, address?: string) {
  if (!host.window) fakeWindow(label, address);
  const { installHome } = await import("./install");
  const { provideRecoveryAccess } = await import("./recovered");
  provideRecoveryAccess(access());
  const { service } = await import("../services");
  installHome();
  installHome();
  return { HomeScreen: service("HomeScreen") };
}

describe("installing the Home screen", () => {
  it.each([
    { where: "the host window labelled main", label: "main", looks: true },
    { where: "a second editor window of the host", label: "main-2", looks: false },
    { where: "a browser tab", label: null, looks: true },
  ])("provides the Home screen and, in $where, looks for recovered designs: $looks", async ({ label, looks }) => {
    const { HomeScreen } = await installIn(label);
    expect(HomeScreen).toEqual(expect.any(Function));
    expect(find).toHaveBeenCalledTimes(looks ? 1 : 0);
  });
});

describe("a window the host restarted after its web process died", () => {
  it.each([
    { where: "the main window", label: "main" },
    { where: "a second editor window", label: "main-2" },
  ])("in $where, says so once, takes the mark off its address and looks for recovered designs", async ({ label }) => {
    fakeWindow(label, "plovik-app://localhost/?tab=1&restarted=1#x");
    const { toasts } = await import("../kit/toasts");
    const info = vi.spyOn(toasts, "info");
    await installIn(label);
    const { RESTARTED_TEXTS } = await import("../restarted");
    expect(find).toHaveBeenCalledTimes(1);
    expect(info.mock.calls).toEqual([[RESTARTED_TEXTS.notice]]);
    expect(host.window?.location?.href).toBe("plovik-app://localhost/?tab=1#x");
  });

  it("without the mark, shows no notice", async () => {
    fakeWindow("main-2", "plovik-app://localhost/");
    const { toasts } = await import("../kit/toasts");
    const info = vi.spyOn(toasts, "info");
    await installIn("main-2");
    expect(info).not.toHaveBeenCalled();
    expect(find).not.toHaveBeenCalled();
  });
});
