// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { Theme } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { runInEditor } from "../../design-api/in-editor";
import type { TabContext } from "../../session/design/context";
import { editorTab } from "../../session/editor/tab.test-support";
import { toastStore } from "../../shell/kit/toasts";
import { openPanelSections } from "../../shell/preferences";
import { provideShellServices } from "../../shell/services";
import { importedCount, importSnippet } from "./import-css";
import { TokensPanel } from "./tokens-panel";

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  cleanup();
  toastStore.setState({ toasts: [] });
});

// The design API's runtime starts on the first import, which takes a while on a loaded machine.
const WAIT = { timeout: 60_000 };
const notices = () => toastStore.getState().toasts.map((t) => [t.title, t.detail].filter(Boolean).join(": "));

const THEME: Theme = {
  tokens: [{ name: "--color-brand", value: "#007aff" }, { name: "--radius-card", value: "12px" }],
  modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#0a2540" }] }] }],
  extraCss: "",
};

function show(theme: Theme = THEME) {
  const doc = { ...makeDoc([comp("Home", "r")], [el("r", "Home", null)], [page("p1", [item("i1", "Home")])]), theme };
  const ctx = editorTab(doc);
  stops.push(provideShellServices({ runDesignSnippet: (tab, label, snippet) => runInEditor({ session: (tab as TabContext).session, ctx: tab as TabContext }, label, snippet) }));
  render(<TokensPanel ctx={ctx} />);
  return ctx;
}

function openDialog() {
  fireEvent.click(screen.getByRole("button", { name: "Import from CSS…" }));
  const dialog = screen.getByRole("dialog", { name: "Import tokens from CSS" });
  const field = screen.getByRole("textbox", { name: "CSS" }) as HTMLTextAreaElement;
  const importButton = screen.getByRole("button", { name: "Import" }) as HTMLButtonElement;
  return { dialog, field, importButton };
}

const tokensOf = (theme: Theme) => Object.fromEntries(theme.tokens.map((t) => [t.name, t.value]));
const darkOf = (theme: Theme) =>
  Object.fromEntries((theme.modes.find((s) => s.attribute === "theme")?.modes.find((m) => m.value === "dark")?.overrides ?? []).map((t) => [t.name, t.value]));
const labels = (ctx: ReturnType<typeof show>) => ctx.session.history.steps().done.map((s: { label: string }) => s.label);

describe("counting what an import brought", () => {
  it.each([
    [{ tokens: 3, dark: 1 }, 4],
    [{ tokens: { "--a": "1", "--b": "2" }, dark: { "--a": "3" } }, 3],
    [{ tokens: 2 }, 2],
    [{ tokens: -1, dark: Number.NaN }, 0],
    [null, 0],
    ["4", 0],
  ])("%j counts %i token values", (answer, n) => {
    expect(importedCount(answer)).toBe(n);
  });

  it("passes the CSS as a string, never as code", () => {
    const css = '`; Delete("r"); "\\\n</script>';
    expect(importSnippet(css)).toBe(`return ImportTokens(${JSON.stringify(css)})`);
    expect(new Function("ImportTokens", importSnippet(css))((text: string) => text)).toBe(css);
  });
});

describe("Import tokens from CSS", () => {
  it.each([
    {
      what: "base tokens from :root and @theme, and .dark values into the dark mode",
      css: ":root { --color-ink: #111; --spacing-gutter: 24px; }\n@theme { --radius-pill: 9999px; }\n.dark { --color-ink: #eee; }",
      notice: "Imported 4 token values",
      tokens: { "--color-ink": "#111", "--spacing-gutter": "24px", "--radius-pill": "9999px" },
      dark: { "--color-ink": "#eee" },
    },
    {
      what: "the dark colour-scheme media query and [data-theme=dark] as the dark mode; var() resolved",
      css: 'html { --color-paper: #fff; --color-line: var(--color-paper); }\n@media (prefers-color-scheme: dark) { :root { --color-paper: #000; } }\n[data-theme="dark"] { --color-accent: #93c5fd; }',
      notice: "Imported 5 token values",
      tokens: { "--color-paper": "#fff", "--color-line": "#fff" },
      dark: { "--color-paper": "#000", "--color-line": "#000", "--color-accent": "#93c5fd" },
    },
    {
      what: "a name the theme has: the imported value replaces it, in the base and in the mode",
      css: ":root { --color-brand: #ff6600; }\n.dark { --color-brand: #331400; }",
      notice: "Imported 2 token values",
      tokens: { "--color-brand": "#ff6600", "--radius-card": "12px" },
      dark: { "--color-brand": "#331400" },
    },
    {
      what: "a name a token cannot have, left out with the reason in the notice",
      css: ":root { --bad_name: 1px; --radius-lg: 8px; }",
      notice: 'Imported 1 token value: ImportTokens: --bad_name was left out: a token name is letters, digits and "-" after "--", with one CSS value.',
      tokens: { "--radius-lg": "8px" },
      dark: {},
    },
    {
      what: "a value written over several lines, kept as one value",
      css: ":root {\n  --shadow-lg: 0 10px 15px -3px rgb(0 0 0 / 0.1),\n    0 4px 6px -4px rgb(0 0 0 / 0.1);\n}",
      notice: "Imported 1 token value",
      tokens: { "--shadow-lg": "0 10px 15px -3px rgb(0 0 0 / 0.1), 0 4px 6px -4px rgb(0 0 0 / 0.1)" },
      dark: {},
    },
    {
      what: "CSS without custom properties of :root, @theme or .dark: nothing changes",
      css: ".card { --local: 1px; color: red; }",
      notice: "Imported 0 token values",
      tokens: {},
      dark: {},
    },
  ])("imports $what", { timeout: 120_000 }, async ({ css, notice, tokens, dark }) => {
    const ctx = show();
    const before = ctx.session.store.document().theme;
    const { field, importButton } = openDialog();
    fireEvent.change(field, { target: { value: css } });
    fireEvent.click(importButton);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    expect(notices()).toEqual([notice]);
    const theme = ctx.session.store.document().theme;
    expect(tokensOf(theme)).toEqual({ ...tokensOf(before), ...tokens });
    expect(darkOf(theme)).toEqual({ ...darkOf(before), ...dark });
    expect(labels(ctx)).toEqual(Object.keys(tokens).length + Object.keys(dark).length > 0 ? ["Import tokens"] : []);
  });

  it("applies an import as one undo step, and undoing it gives the theme back", { timeout: 120_000 }, async () => {
    const ctx = show();
    const before = ctx.session.store.document().theme;
    const { field, importButton } = openDialog();
    expect(field.rows).toBe(10);
    expect(field.placeholder).toBe(":root {\n  --color-accent: #007aff;\n}");
    expect(openPanelSections.getState()).toContain("tokens");
    fireEvent.change(field, { target: { value: ":root { --color-ink: #111; --color-brand: #ff0000; } .dark { --color-ink: #eee; }" } });
    fireEvent.click(importButton);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), WAIT);
    // The panel shows the new token without a reload.
    expect(document.querySelector('[data-token="--color-ink"]')).not.toBeNull();
    expect(labels(ctx)).toEqual(["Import tokens"]);
    ctx.session.history.undo();
    expect(ctx.session.store.document().theme).toEqual(before);
  });

  it("keeps Import off for blank text, and Escape or Cancel close it without a change", async () => {
    const ctx = show();
    const before = ctx.session.store.document();
    let { field, importButton } = openDialog();
    expect(importButton.disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  \n\t " } });
    expect(importButton.disabled).toBe(true);
    fireEvent.change(field, { target: { value: ":root { --color-x: red; }" } });
    expect(importButton.disabled).toBe(false);
    fireEvent.keyDown(field, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    ({ field, importButton } = openDialog());
    // The text of a closed dialog is gone; a new one starts blank.
    expect(field.value).toBe("");
    fireEvent.change(field, { target: { value: ":root { --color-x: red; }" } });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(ctx.session.store.document()).toBe(before);
    expect(labels(ctx)).toEqual([]);
    expect(notices()).toEqual([]);
  });

  it("turns Import off while it works, and tells a failure as a notice once the dialog is closed", async () => {
    show();
    let fail: (error: Error) => void = () => undefined;
    stops.push(provideShellServices({ runDesignSnippet: () => new Promise((_, reject) => { fail = reject; }) }));
    const { field, importButton } = openDialog();
    fireEvent.change(field, { target: { value: ":root { --color-x: red; }" } });
    fireEvent.click(importButton);
    await waitFor(() => expect(importButton.disabled).toBe(true));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fail(new Error("The design was closed\nmore"));
    await waitFor(() => expect(notices()).toEqual(["Could not import tokens: The design was closed"]));
  });

  it("shows a failure's first line in the dialog and keeps the text", { timeout: 120_000 }, async () => {
    const ctx = show();
    const before = ctx.session.store.document();
    const { field, importButton } = openDialog();
    fireEvent.change(field, { target: { value: ":root { --color-x: red;" } });
    fireEvent.click(importButton);
    const alert = await screen.findByRole("alert", undefined, WAIT);
    expect(alert.textContent).toBe("ImportTokens: The CSS could not be read at line 1: Unclosed block");
    expect(field.value).toBe(":root { --color-x: red;");
    expect(importButton.disabled).toBe(false);
    expect(ctx.session.store.document()).toBe(before);
    expect(labels(ctx)).toEqual([]);
  });

  it("refuses CSS over 2 MB with the helper's sentence", { timeout: 120_000 }, async () => {
    show();
    const { field, importButton } = openDialog();
    fireEvent.change(field, { target: { value: `:root { --color-x: red; }\n/* ${"x".repeat(2 * 1024 * 1024)} */` } });
    fireEvent.click(importButton);
    const alert = await screen.findByRole("alert", undefined, WAIT);
    expect(alert.textContent).toBe("ImportTokens: the CSS is over 2 MB. Import the part with the custom properties.");
  });

  it("shows the first line of a failed run, even one thrown by the runtime", async () => {
    show();
    stops.push(provideShellServices({ runDesignSnippet: async () => { throw new Error("The page is gone\nat line 1"); } }));
    const { field, importButton } = openDialog();
    fireEvent.change(field, { target: { value: ":root { --color-x: red; }" } });
    fireEvent.click(importButton);
    expect((await screen.findByRole("alert")).textContent).toBe("The page is gone");
  });
});
