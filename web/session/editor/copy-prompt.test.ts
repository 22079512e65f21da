// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { toastStore } from "../../shell/kit/toasts";
import { provideShellServices } from "../../shell/services";
import { selectionContext } from "../../agents/prompts/context";
import { copyAsPrompt, COPY_PROMPT_FAILED } from "./copy-prompt";
import { editorTab } from "./tab.test-support";

const design = () =>
  makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a"]), el("a", "Home", "r")], [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  toastStore.setState({ toasts: [] });
});
const lastToast = () => toastStore.getState().toasts.at(-1)?.title;

describe("copy as prompt", () => {
  it("copies the selection's block with its lead sentence", async () => {
    stops.push(provideShellServices({ selectionPrompt: selectionContext }));
    const ctx = editorTab(design());
    ctx.ui.setState({ selection: ["a"] });
    const copied: string[] = [];
    expect(await copyAsPrompt(ctx, "Copy as Prompt", async (text) => void copied.push(text))).toBe(true);
    expect(copied).toEqual([selectionContext(ctx.session.store.document(), ["a"])]);
    expect(copied[0]).toMatch(/^Here are layers from my Plovik design[^\n]*\n\n<plovik-context>\n- selected /);
  });

  it("copies nothing without a selection, says so when the chat is not there, and tells of a clipboard failure", async () => {
    const ctx = editorTab(design());
    expect(await copyAsPrompt(ctx, "Copy as Prompt", async () => undefined)).toBe(false);
    expect(lastToast()).toBe("Copy as Prompt is not available yet.");
    stops.push(provideShellServices({ selectionPrompt: selectionContext }));
    const copied: string[] = [];
    expect(await copyAsPrompt(ctx, "Copy as Prompt", async (text) => void copied.push(text))).toBe(false);
    expect(copied).toEqual([]);
    ctx.ui.setState({ selection: ["a"] });
    expect(await copyAsPrompt(ctx, "Copy as Prompt", async () => Promise.reject(new Error("denied")))).toBe(false);
    expect(lastToast()).toBe(COPY_PROMPT_FAILED);
  });
});
