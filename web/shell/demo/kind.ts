// Which demo the page runs, if any: chosen once per page load from the address, a global the
// page's opener set, or the kind kept for this tab. Inside the real host no demo ever starts: it
// would freeze the random source that makes the app's ids and keys.

export type DemoKind = "web" | "desktop";

export const DEMO_KIND_KEY = "plovik:mock";

export interface DemoInputs {
  search: string;
  /** `window.__plovikMock`, as the opener set it. */
  global: unknown;
  kept: string | null;
  /** The host's bridge was there before any page script ran. */
  realHost: boolean;
}

function read(value: unknown): DemoKind | null {
  if (value === "desktop") return "desktop";
  if (value === true || value === "1" || value === "true" || value === "web") return "web";
  return null;
}

/** The kind, and whether the kept kind must be forgotten. */
export function chooseDemoKind(inputs: DemoInputs): { kind: DemoKind | null; forget: boolean } {
  const params = new URLSearchParams(inputs.search);
  const asked = params.get("plovikMock");
  if (inputs.realHost) return { kind: null, forget: inputs.kept !== null };
  if (asked === "0" || asked === "off") return { kind: null, forget: true };
  const first = [inputs.global, asked, inputs.kept].find((value) => value !== undefined && value !== null);
  const kind = read(first);
  if (kind && params.get("plovikMockKind") === "desktop") return { kind: "desktop", forget: false };
  return { kind, forget: false };
}

function keptKind(): string | null {
  try {
    return sessionStorage.getItem(DEMO_KIND_KEY);
  } catch {
    return null;
  }
}

/** The choice for this page, read from the window once when the page loads. */
export function demoKindOfPage(): DemoKind | null {
  if (typeof window === "undefined") return null;
  const { kind, forget } = chooseDemoKind({
    search: window.location?.search ?? "",
    global: (window as { __plovikMock?: unknown }).__plovikMock,
    kept: keptKind(),
    realHost: window.__PLOVIK_INTERNALS__ !== undefined,
  });
  if (forget) {
    try {
      sessionStorage.removeItem(DEMO_KIND_KEY);
    } catch {
      // A page without session storage keeps nothing to forget.
    }
  }
  return kind;
}
