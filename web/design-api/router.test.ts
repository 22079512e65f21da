import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setUpWorld, type TestWorld } from "../session/design/testing";
import { activateTab, addDesignTab, HOME_TAB } from "../session/tabs/store";
import { resetTabs } from "../session/tabs/testing";
import { workingAgents } from "../shell/quit";
import { routeAgentCommand } from "./router";
import { homeListing } from "../shell/home/listing";
import { localProject, recentProjects } from "../session/tabs/projects";

let world: TestWorld;
beforeEach(() => {
  world = setUpWorld();
});
afterEach(() => {
  resetTabs();
  world.restore();
});

const result = async (command: string, args: Record<string, unknown> = {}) => ((await routeAgentCommand(command, args)).result as Record<string, unknown>);

describe("agent command router", () => {
  it("with no design open, get_app_state answers without a document and execute says to open one", async () => {
    expect(await result("get_app_state")).toMatchObject({ app: "plovik", mode: "app", document: null, designs: [], projects: [] });
    await expect(routeAgentCommand("execute", { input: "1" })).rejects.toThrow("No design shows in the Plovik app, so pass document_id. No design is open in the Plovik app. Ask the person to open one.");
  });

  it("an execute applies its changes as one agent history entry, labelled after its activity, and one undo removes it", async () => {
    const tab = addDesignTab();
    const before = tab.session.history.steps().done.length;
    const r = await result("execute", { input: 'AddScreen("Pricing", "<main><h1>Plans</h1></main>")', agent: "chat-1" });
    expect(r.label).toBe("Agent: Made screen Pricing (a heading, 1440 wide) on “Web”");
    const steps = tab.session.history.steps().done;
    expect(steps).toHaveLength(before + 1);
    expect(steps.at(-1)!.label).toBe("Agent: Made screen Pricing (a heading, 1440 wide) on “Web”");
    expect(tab.session.history.peekUndo()).toMatchObject({ origin: "agent", agent: "chat-1" });
    expect(tab.session.store.document().components.has("Pricing")).toBe(true);
    tab.session.history.undo();
    expect(tab.session.store.document().components.has("Pricing")).toBe(false);
  });

  it("a call of only tsx blocks defines the component block and adds the other block's screen, as one undo step", async () => {
    const tab = addDesignTab();
    const before = tab.session.history.steps().done.length;
    const badge = 'export function Badge({ label = "New" }: { label?: string }) {\n  return <span className="rounded px-2">{label}</span>\n}';
    const r = await result("execute", { tsx: { Home: '<main><Badge label="Hot" /></main>', Kit: badge } });
    expect(r.activity).toEqual(["Defined component Badge", expect.stringMatching(/^Made screen Home /)]);
    expect(tab.session.history.steps().done).toHaveLength(before + 1);
    const doc = tab.session.store.document();
    expect([doc.components.has("Badge"), doc.components.has("Home")]).toEqual([true, true]);
    tab.session.history.undo();
    expect([...tab.session.store.document().components.keys()].filter((n) => n === "Badge" || n === "Home")).toEqual([]);
  });

  it("marks the design as agent-working during a call", async () => {
    const tab = addDesignTab();
    const call = routeAgentCommand("execute", { input: "1" });
    expect(workingAgents.getState().working.has(tab.session.id)).toBe(true);
    await call;
  });

  it("with no tab active, the only open design is used; with two it names both", async () => {
    const a = addDesignTab();
    activateTab(HOME_TAB.id);
    expect(await result("get_app_state")).toMatchObject({ documentId: a.id });
    const b = addDesignTab();
    activateTab(HOME_TAB.id);
    await expect(routeAgentCommand("get_app_state", {})).rejects.toThrow(`No design shows in the Plovik app, so pass document_id. Open designs: "${a.session.status.getState().name}" (document_id "${a.id}"), "${b.session.status.getState().name}" (document_id "${b.id}").`);
    expect(await result("get_app_state", { document_id: b.id })).toMatchObject({ documentId: b.id });
    await expect(routeAgentCommand("execute", { document_id: "nope", input: "1" })).rejects.toThrow('No open design has the id "nope". Open designs: ');
  });

  it.each([
    [{ input: "   " }, "Pass an execute snippet in `input`."],
    [{ input: "1", target: { clientId: "gone" } }, "That design is no longer open in the Plovik app."],
  ])("refuses %j", async (args, message) => {
    addDesignTab();
    await expect(routeAgentCommand("execute", args)).rejects.toThrow(message);
  });

  it("a snippet that outlives its deadline changes nothing, not even the kept globals", async () => {
    const tab = addDesignTab();
    await expect(routeAgentCommand("execute", { input: 'kept = AddScreen("Late", "<main />")', deadline: Date.now() - 1 })).rejects.toThrow("The snippet ran past the time limit, so its changes were not applied.");
    expect(tab.session.store.document().components.has("Late")).toBe(false);
    await expect(routeAgentCommand("execute", { input: "kept" })).rejects.toThrow("kept is not defined");
  });

  it("keeps globals per design between calls and answers unknown commands with the expected error", async () => {
    addDesignTab();
    await routeAgentCommand("execute", { input: "n = 41" });
    expect(await result("execute", { input: "n + 1" })).toMatchObject({ value: 42 });
    await expect(routeAgentCommand("paint", {})).rejects.toThrow("Unsupported local design command: paint");
    expect((await routeAgentCommand("read_skill", { path: "api.d.ts" })).result).toContain("declare function AddScreen(");
    expect((await routeAgentCommand("read_skill", {})).result).toMatch(/^---\nname: plovik-design/);
    expect((await routeAgentCommand("read_skill", { path: "execute.md#add-a-screen" })).result).toMatch(/^## Add a screen\n/);
    await expect(routeAgentCommand("read_skill", { path: "execute.md#nowhere" })).rejects.toThrow('Unknown section "nowhere" in execute.md. Sections: ');
  });

  it("builds, restyles and fixes a screen in three calls, each one undo step, and selects what Select names", async () => {
    const tab = addDesignTab();
    const steps = () => tab.session.history.steps().done.length;
    const before = steps();
    await routeAgentCommand("execute", { input: 'AddScreen("Shop", \'<main className="bg-white p-4"><button data-name="Buy" className="h-8 px-2 text-white">Buy</button></main>\')' });
    await routeAgentCommand("execute", { input: 'Update("Buy", {classes: "bg-blue-700 px-4"}); await CopyStyle(Find("main")[0], "Buy", {parts: "padding"})' });
    const fixed = await result("execute", { input: 'const found = await CheckAccessibility(); await ApplyFix(found.filter((f) => f.fix)); Select("Buy"); found.map((f) => f.code)' });
    expect(fixed.value).toEqual(["a11y/tap-target"]);
    expect(tab.session.history.steps().done.slice(before).map((s) => s.label)).toEqual(["Agent: Made screen Shop (a button, 1440 wide) on “Web”", "Agent edit", "Agent edit"]);
    const doc = tab.session.store.document();
    const buy = [...doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "button");
    expect(buy && buy.kind === "element" ? buy.className.classes : []).toEqual(["h-8", "bg-blue-700", "p-4", "text-white", "min-h-11"]);
    expect(tab.ctx.ui.getState().selection).toEqual([buy!.id]);
    tab.session.history.undo();
    const undone = [...tab.session.store.document().nodes.values()].find((n) => n.kind === "element" && n.tag === "button");
    expect(undone && undone.kind === "element" ? undone.className.classes : []).toEqual(["h-8", "bg-blue-700", "p-4", "text-white"]);
  });
  it("Patch, AddVariant and AddTooltip through the router are one undo step each", async () => {
    const tab = addDesignTab();
    const doc = () => tab.session.store.document();
    await routeAgentCommand("execute", { input: 'AddScreen("Chip", \'<span data-name="Chip" className="rounded px-2">New</span>\')' });
    const before = tab.session.history.steps().done.length;
    await routeAgentCommand("execute", { input: 'Patch("Chip", ">New<", ">Beta<")' });
    await routeAgentCommand("execute", { input: 'AddVariant("Chip", "tone", "info", "bg-blue-100 text-blue-900")' });
    await routeAgentCommand("execute", { input: 'await AddTooltip("Chip", "Early access")' });
    expect(tab.session.history.steps().done.slice(before).map((s) => s.label)).toEqual(["Agent: Patched Chip (one place)", "Agent: Added the info variant of Chip.tone", "Agent: Added the tooltip “Early access” to “Chip”"]);
    const texts = () => [...doc().nodes.values()].flatMap((n) => (n.kind === "text" ? [n.value] : [])).sort();
    expect(texts()).toEqual(["Beta", "Early access"]);
    tab.session.history.undo();
    expect(texts()).toEqual(["Beta"]);
    tab.session.history.undo();
    expect(doc().components.get("Chip")!.props.map((p) => p.name)).toEqual(["className"]);
    tab.session.history.undo();
    expect(texts()).toEqual(["New"]);
  });
  it("search answers from the open design without a history step, and refuses a bad cursor with the way out", async () => {
    const tab = addDesignTab();
    await routeAgentCommand("execute", { input: 'AddScreen("Checkout", \'<main><button data-name="Pay" className="bg-blue-600">Pay now</button></main>\')' });
    const before = tab.session.history.steps().done.length;
    const answer = await result("search", { query: "blue button" });
    expect((answer.hits as Array<{ title: string }>).map((h) => h.title)).toEqual(["Pay"]);
    expect(tab.session.history.steps().done.length).toBe(before);
    await expect(routeAgentCommand("search", { query: "pay", cursor: "page2" })).rejects.toThrow('Unknown cursor "page2"; pass the cursor from the previous response');
    await routeAgentCommand("execute", { input: 'Update("Pay", {name: "Purchase"})' });
    expect(((await result("search", { query: "purchase", compact: true })).hits as unknown[])[0]).toMatchObject({ kind: "layer", title: "Purchase" });
  });
  it("search ranks the layers the last change touched above their equals", async () => {
    addDesignTab();
    await routeAgentCommand("execute", { input: 'AddScreen("Plans", \'<main><button data-name="Plan">Choose</button><button data-name="Plan">Choose</button></main>\')' });
    const ids = async () => ((await result("search", { query: "plan", kinds: ["layer"] })).hits as Array<{ id: string; title: string }>).filter((h) => h.title === "Plan").map((h) => h.id);
    const [first, second] = await ids();
    expect(second).toBeDefined();
    await routeAgentCommand("execute", { input: `Update(${JSON.stringify(second)}, {className: "px-4"})` });
    expect(await ids()).toEqual([second, first]);
    await routeAgentCommand("execute", { input: `Update(${JSON.stringify(first)}, {className: "px-6"})` });
    expect(await ids()).toEqual([first, second]);
  });
  it("search with a size where layers cannot be measured keeps screens by their set sizes and says why", async () => {
    addDesignTab();
    await routeAgentCommand("execute", { input: 'AddScreen("Checkout", \'<main><button data-name="Pay" className="w-[300px]">Pay now</button></main>\', {width: 1440, height: 900})' });
    // These tests run without a DOM, so the hidden canvas cannot lay the design out.
    const answer = await result("search", { query: "wider than 1000" });
    expect((answer.hits as Array<{ kind: string; title: string }>).map((h) => `${h.kind}:${h.title}`)).toEqual(["screen:Checkout"]);
    expect(answer.hints).toContain("Sizes are known for screens with a set width and height; layers need a renderer to have a size.");
  });
  it("search finds the designs Home lists and the recent projects", async () => {
    addDesignTab();
    homeListing.setState({ state: "ready", documents: [{ id: "Zq81mKpw", providerId: "plovik-cloud", name: "Launch site", updatedAt: "2026-12-01T10:00:00.000Z", archivedAt: "2026-12-02T10:00:00.000Z" }] }, true);
    recentProjects.setState([{ location: localProject("/home/ana/code/launch"), name: "launch", openedAt: "2026-12-01T00:00:00.000Z" }], true);
    try {
      const hits = (await result("search", { query: "launch", kinds: ["file", "project"] })).hits as Array<Record<string, unknown>>;
      expect(hits.map((h) => [h.kind, h.id, h.subtitle])).toEqual([
        ["project", "/home/ana/code/launch", "/home/ana/code/launch"],
        ["file", "Zq81mKpw", "archived: do not edit unless the user asks"],
      ]);
    } finally {
      homeListing.setState({ state: "loading" }, true);
      recentProjects.setState([], true);
    }
  });
  it("a round of options and its acceptance are one undo step each", async () => {
    const tab = addDesignTab();
    const doc = () => tab.session.store.document();
    await routeAgentCommand("execute", { input: 'AddScreen("Home", "<main><h1>Old</h1></main>")' });
    const before = tab.session.history.steps().done.length;
    await routeAgentCommand("execute", { input: 'ProposeOptions("Home", {prompt: "Shorter", options: ["<main><h1>A</h1></main>", "<main><h1>B</h1></main>"]})' });
    await routeAgentCommand("execute", { input: 'AcceptOption("HomeRound1", 2)' });
    expect(tab.session.history.steps().done.slice(before).map((s) => s.label)).toEqual(["Agent: Proposed 2 options for Home (Round 1)", "Agent: Accepted option 2 of HomeRound1 into Home"]);
    const heading = () => [...doc().nodes.values()].filter((n) => n.component === "Home").flatMap((n) => (n.kind === "text" ? [n.value] : []));
    expect(heading()).toEqual(["B"]);
    tab.session.history.undo();
    expect(heading()).toEqual(["Old"]);
    expect(doc().components.has("HomeRound1")).toBe(true);
    tab.session.history.undo();
    expect([...doc().components.keys()]).toEqual(["Home"]);
  });
  describe("repairing a failed call with edits", () => {
    const failure = async (args: Record<string, unknown>) => {
      try {
        await routeAgentCommand("execute", args);
      } catch (error) {
        const message = (error as Error).message;
        const id = /editId: "([^"]+)"/.exec(message)?.[1];
        return { message, id: id ?? "" };
      }
      throw new Error("the call did not fail");
    };

    it("a failed call ends with its outcome and an edit id; edits on that id run the repaired snippet as one undo step", async () => {
      const tab = addDesignTab();
      const before = tab.session.history.steps().done.length;
      const failed = await failure({ input: 'AddScreen("Plans", "<main><h1>Plans</h1></main>")\nUpdate("Nope", {text: "x"})' });
      expect(failed.message).toMatch(/\n\nAll changes from this call were rolled back\.\nFix it with edits \(editId: "[0-9a-f]{8}"\) instead of resending the snippet\.$/);
      expect(tab.session.history.steps().done.length).toBe(before);
      const repaired = await result("execute", { editId: failed.id, edits: [{ find: 'Update(\\"Nope\\", {text: \\"x\\"})', replace: '"done"' }] });
      expect(repaired.value).toBe("done");
      expect(repaired.notes).toContain('Edit 1: "find" had escaped quotes (\\") that the snippet does not have, so Plovik matched it with plain quotes and removed the same escapes from "replace". Write find and replace as plain text.');
      expect(tab.session.history.steps().done.slice(before).map((s) => s.label)).toEqual(["Agent: Made screen Plans (a heading, 1440 wide) on “Web”"]);
      tab.session.history.undo();
      expect(tab.session.store.document().components.has("Plans")).toBe(false);
    });

    it("an edit that does not match keeps the same edit id, and a repaired call that fails again gets a new one", async () => {
      addDesignTab();
      const failed = await failure({ input: "const n = 1\nn.nope()" });
      const missed = await failure({ editId: failed.id, edits: [{ find: "n.nope(1)", replace: "n" }] });
      expect(missed.message).toBe(`Edit 1: "find" text not found in the snippet (the input and the tsx blocks). In the input, the nearest text is: n.nope()\n\nAll changes from this call were rolled back.\nFix it with edits (editId: "${failed.id}") instead of resending the snippet.`);
      const again = await failure({ editId: failed.id, edits: [{ find: "n.nope()", replace: "n.still()" }] });
      expect(again.id).not.toBe(failed.id);
      expect((await result("execute", { editId: again.id, edits: [{ find: "n.still()", replace: "n + 1" }] })).value).toBe(2);
    });

    it("tsx blocks and the dry run come along: edits reach the blocks, dryRun applies nothing", async () => {
      const tab = addDesignTab();
      const failed = await failure({ input: "return tsx.Heroo", tsx: { Hero: "<h1>Hi</h1>" } });
      expect(failed.message).toContain("There is no tsx block named Heroo.");
      const dry = await result("execute", { editId: failed.id, edits: [{ find: "tsx.Heroo", replace: "tsx.Hero" }, { find: "<h1>Hi", replace: "<h1>Hello" }], dryRun: true });
      expect(dry).toMatchObject({ value: "<h1>Hello</h1>" });
      expect((dry.warnings as string[])[0]).toMatch(/^Dry run: nothing was applied\./);
      expect(tab.session.store.document().components.size).toBe(0);
    });

    it.each([
      [{ editId: "00000000", edits: [{ find: "a", replace: "b" }] }, 'No failed call has the editId "00000000" any more (the last 20 failures are kept for 30 minutes); send the whole snippet in input.'],
      [{ edits: [{ find: "a", replace: "b" }] }, "edits need the editId of the failed call they repair"],
      [{ input: "1", editId: "x", edits: [] }, "Pass either a snippet (input and tsx) or edits with the editId of a failed call, not both"],
      [{ input: "1", tsx: ["<p/>"] }, 'tsx must be an object from block name to TSX text, such as {"Hero": "<div>…</div>"}.'],
    ])("refuses %j", async (args, message) => {
      addDesignTab();
      await expect(routeAgentCommand("execute", args)).rejects.toThrow(message);
    });
  });
});
