// Where the page runs, read once when the module loads.
import { demoKindOfPage, type DemoKind } from "./demo/kind";

const hasWindow = typeof window !== "undefined";

/** The host's script bridge exists: the page runs in one of the host's web views. */
export const hostPresent: boolean = hasWindow && window.__PLOVIK_INTERNALS__ !== undefined;

/** The demo this page runs ("web", "desktop"), chosen once at load; never inside the real host. */
export const demoKind: DemoKind | null = demoKindOfPage();
export const isDemo: boolean = demoKind !== null;
/** The desktop demo acts as the app does inside the host, with a stand-in bridge. */
export const isDesktopDemo: boolean = demoKind === "desktop";

/** The host's web view paints this page on the CPU: whatever only looks good costs frames there. */
export const paintsOnCpu: boolean = hostPresent && window.__PLOVIK_INTERNALS__?.metadata.paintsOnCpu === true;

export const isDesktop: boolean = hostPresent || isDesktopDemo;

export const isSettingsWindow: boolean = isDesktop && hasWindow && (window as { __plovikSettingsWindow?: unknown }).__plovikSettingsWindow !== undefined;

export const isMac: boolean = isDesktop && typeof navigator !== "undefined" && navigator.userAgent.includes("Macintosh");

/**
 * The desktop host offers native menus, the text menu, system panels, the title bar and Remote by
 * default on every system it runs on, not only on a Mac.
 */
export const hasDesktopFacilities: boolean = isDesktop;

/** The key that carries the app's shortcuts: Command on a Mac, Control elsewhere. */
export const commandKeyName: "Meta" | "Control" = isMac ? "Meta" : "Control";

export const appVersion = "0.0.1-122";

export const toolServerPort = 7600;

export const webAppAddress: string = (import.meta.env.VITE_PLOVIK_WEB_APP_URL as string | undefined) ?? "https://app.plovik.com";
export const documentationAddress: string = (import.meta.env.VITE_PLOVIK_DOCS_URL as string | undefined) ?? "https://plovik.com/docs";
