import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setUpWorld, type TestWorld } from "../session/design/testing";
import { addDesignTab } from "../session/tabs/store";
import { resetTabs } from "../session/tabs/testing";
import { helperCallText, runInEditor } from "./in-editor";

let world: TestWorld;
beforeEach(() => {
  world = setUpWorld();
});
afterEach(() => {
  resetTabs();
  world.restore();
});

describe("in-editor runs", () => {
  it("apply a snippet as one user entry under the caller's label", async () => {
    const tab = addDesignTab();
    const r = await runInEditor(tab, "Accept option", 'AddScreen("Option A", "<main />"); "done"');
    expect(r).toMatchObject({ value: "done", changed: true });
    expect(tab.session.history.peekUndo()).toMatchObject({ label: "Accept option", origin: "user" });
  });

  it("leave a read-only tab unchanged", async () => {
    const tab = addDesignTab();
    tab.ctx.ui.setState({ readOnly: { reason: "version" } as never });
    const r = await runInEditor(tab, "Accept option", 'AddScreen("Option B", "<main />")');
    expect(r.changed).toBe(false);
    expect(tab.session.store.document().components.has("OptionB")).toBe(false);
  });

  it("write helper calls with undefined as undefined", () => {
    expect(helperCallText("Update", ["abc", { text: "Hi" }, undefined])).toBe('Update("abc", {"text":"Hi"}, undefined)');
  });
});
