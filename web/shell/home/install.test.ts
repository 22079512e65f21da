import { afterEach, describe, expect, it, vi } from "vitest";

const find = vi.fn(async () => []);
const access = () => ({ find, read: vi.fn(), readSaved: vi.fn(), open: vi.fn(), discard: vi.fn(), isOpen: () => false, watchOpen: () => () => undefined });

type Internals = { metadata: { currentWindow: { label: string } } };
const host = globalThis as { window?: { __PLOVIK_INTERNALS__?: Internals } };

afterEach(() => {
  delete host.window;
  find.mockClear();
  vi.resetModules();
});

async function installIn(label: string | null) {
  if (label !== null) host.window = { __PLOVIK_INTERNALS__: { metadata: { currentWindow: { label } } } };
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
