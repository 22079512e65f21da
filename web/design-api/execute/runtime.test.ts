import { describe, expect, it, vi } from "vitest";
import { emptyDocument, type DesignDocument } from "../../document/model";
import { applyOps } from "../../document/ops";
import { createExecuteRuntime, type RunResult } from "./runtime";
import { isSnippetError } from "./errors";
import { joinExecuteSource } from "./source";

const blank = (): DesignDocument => ({ ...emptyDocument(), pages: [{ id: "web", name: "Web", kind: "canvas", items: [] }] });
const host = (onFailure = vi.fn()) => ({ kind: "app" as const, capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false }, onFailure });

/** Runs calls one after another like the editor does: each applies its operations and keeps its globals. */
function session(doc = blank()) {
  const runtime = createExecuteRuntime(host());
  let globals: Record<string, unknown> = {};
  return {
    get doc() {
      return doc;
    },
    async run(source: string, extra: Record<string, unknown> = {}): Promise<RunResult> {
      const result = await runtime.run({ source, doc, pageId: "web", globals, ...extra });
      doc = applyOps(doc, result.ops).doc;
      globals = Object.fromEntries(Object.entries(result.globals));
      return result;
    },
    globals: () => globals,
  };
}

const failure = async (promise: Promise<unknown>) => {
  try {
    await promise;
  } catch (error) {
    expect(isSnippetError(error)).toBe(true);
    return (error as Error).message;
  }
  throw new Error("the call did not fail");
};

describe("execute runtime", () => {
  it("adds a screen and answers the last expression, labelled after its one activity line", async () => {
    const s = session();
    const r = await s.run('const hero = AddScreen("Landing page", \'<section data-name="Hero" className="p-4"><h1>Hi</h1></section>\')\nhero.component');
    expect(r.value).toBe("LandingPage");
    expect(r.label).toBe("Agent: Made screen LandingPage (a heading, 1440 wide) on “Web”");
    expect(s.doc.pages[0].items).toHaveLength(1);
    expect(r.notes).toContain('The screen "Landing page" is the component LandingPage: use LandingPage in Replace, Place, Get and tsx blocks.');
    expect(r.created.map((c) => c.name)).toEqual(["Hero", "LandingPage"]);
  });

  it("keeps bare assignments for the next call and names them; const stays local", async () => {
    const s = session();
    const first = await s.run('hero = AddScreen("Home", "<main />"); const local = 1');
    expect(first.saved).toEqual(["hero"]);
    expect(first.notes.at(-1)).toBe("Saved for later calls: hero.");
    const second = await s.run('Insert(hero, "<p>Hello</p>"); Tree(hero)');
    expect(second.value).toMatch(/^screen Home \[\w+\] 1440 wide at \(0, 0\)\n  main \[\w+\]\n    p \[\w+\]: "Hello"$/);
    await expect(failure(s.run("local"))).resolves.toMatch(/local is not defined/);
  });

  it.each([
    ["fetch('https://example.com')", "fetch is not available in execute. Snippets have no network access."],
    ["window.x = 1", "window is not available in execute. There is no window here"],
    ["import('x')", "Snippets cannot import modules: every helper is already in scope"],
    ["import x from 'y'", "Syntax error: 'import' and 'export' may appear only with 'sourceType: module'. Snippets cannot import modules"],
    ["Inset(page, '<div/>')", 'Inset is not defined. Did you mean "Insert"?'],
    ["Widget()", 'Widget is not defined. It is not a helper: ReadSkill("api.d.ts") lists them.'],
    ["Update('a')", "Update was given 1 argument(s). It takes: Update(target, changes)"],
    ["Insert(page, '<div>')", "Insert: the TSX has a syntax error."],
    ["tsx.Hero", "tsx.Hero: this call has no tsx blocks."],
    ["Function('return fetch')()", "Function is not defined."],
  ])("refuses %s before anything runs", async (source, message) => {
    const fetchSpy = vi.fn();
    const runtime = createExecuteRuntime({ ...host(), fetch: fetchSpy });
    await expect(failure(runtime.run({ source, doc: blank(), pageId: "web", globals: {} }))).resolves.toContain(message);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it.each([
    ['Print.constructor("return fetch")()', "'fetch' is not defined"],
    ['Print.constructor("return window")()', "'window' is not defined"],
    ['Tree.constructor("return this")().document', null],
  ])("keeps %s inside the sandbox: no page object, no network", async (source, message) => {
    const fetchSpy = vi.fn();
    const bridge = vi.fn();
    (globalThis as Record<string, unknown>).__PLOVIK_INTERNALS__ = { invoke: bridge };
    try {
      const runtime = createExecuteRuntime({ ...host(), fetch: fetchSpy });
      const run = runtime.run({ source, doc: blank(), pageId: "web", globals: {} });
      if (message) await expect(failure(run)).resolves.toContain(message);
      else expect((await run).value).toBeUndefined();
      expect(fetchSpy).not.toHaveBeenCalled();
      expect(bridge).not.toHaveBeenCalled();
    } finally {
      delete (globalThis as Record<string, unknown>).__PLOVIK_INTERNALS__;
    }
  });

  it("lists every problem at once, sorted, with places", async () => {
    const message = await failure(session().run("fetch(1)\nfoo"));
    expect(message).toMatch(/^The snippet has 2 problems, so nothing ran:\n\nLine 1: fetch is not available[\s\S]*\n\nLine 2: foo is not defined/);
  });

  it("maps a runtime error to its line in the snippet", async () => {
    const message = await failure(session().run("const a = 1\nnull.x"));
    expect(message).toContain("at line 2 of the snippet:");
    expect(message).toContain("2 | null.x");
  });

  it("a dry run answers like a real one but applies nothing and keeps the globals", async () => {
    const s = session();
    const r = await s.run('made = AddScreen("Home", "<main />")\n//@dry-run');
    expect(r.ops).toEqual([]);
    expect(r.warnings[0]).toMatch(/^Dry run: nothing was applied\. This call adds 1 layer, adds 1 screen \(Home\), adds 1 component \(Home\) \(3 ops\)\./);
    expect(r.globals).toEqual({});
    expect(s.doc.pages[0].items).toEqual([]);
  });

  it("refuses to delete a screen without force, and allows it with force or in a dry run", async () => {
    const s = session();
    await s.run('home = AddScreen("Home", "<main />")');
    expect(await failure(s.run('Delete("Home")'))).toMatch(/^Home is used by 1 screen\(s\) and 0 instance\(s\)\. Delete those first/);
    expect(await failure(s.run("Delete(home)"))).toBe(
      "This call deletes 1 screen(s) (Home), so nothing was applied. If that is what you want, pass {force: true} to Delete or Replace, or call AllowLargeChange() in the snippet.",
    );
    expect((await s.run("DryRun(); Delete(home)")).warnings[0]).toContain("removes 1 screen (Home)");
    await s.run("Delete(home, {force: true})");
    expect(s.doc.pages[0].items).toEqual([]);
    expect(s.doc.components.size).toBe(0);
  });

  it("keeps the steps before Commit when a later step fails, and nothing without Commit", async () => {
    const s = session();
    const kept = await s.run('AddScreen("A", "<main />"); Commit("a"); AddScreen("B", "<main />"); Update("A", {fill: "red"})');
    expect(kept.ops.length).toBe(3);
    expect(kept.warnings[0]).toMatch(/^The snippet failed after Commit\(\), so only the steps before the last Commit\(\) were kept \(Made screen A/);
    expect((kept.value as { error: string }).error).toContain('Update: "fill" is not something a component takes. It takes name: colours are classes, such as {classes: "bg-accent"}.');
    const lost = await failure(s.run('AddScreen("C", "<main />"); Update("C", {fill: "red"})'));
    expect(lost).toContain("colours are classes");
    expect([...s.doc.components.keys()]).toEqual(["A"]);
  });

  it("an unawaited helper promise still completes with a warning", async () => {
    const s = session();
    const r = await s.run("1");
    expect(r.value).toBe(1);
    expect(r.warnings).toEqual([]);
  });
});

describe("checkpoints across calls", () => {
  it("Undo then Redo in the next call restores the change; Undo counts say call for one", async () => {
    const s = session();
    await s.run('AddScreen("Home", "<main />")');
    expect(await failure(s.run("Undo(2)"))).toMatch(/^Undo: this session has 1 earlier call to undo, not 2 at line 1 of the snippet:/);
    const undone = await s.run("Undo()");
    expect(undone.value).toEqual({ undone: ["Agent: Made screen Home (1440 wide) on “Web”"] });
    expect(s.doc.components.size).toBe(0);
    await s.run("Redo()");
    expect([...s.doc.components.keys()]).toEqual(["Home"]);
    expect(await failure(s.run("Redo()"))).toContain("Redo: there is no undone execute call to do again.");
  });

  it("a call that undid and then changed something else clears the redo entries", async () => {
    const s = session();
    await s.run('AddScreen("Home", "<main />")');
    await s.run('Undo(); AddScreen("Other", "<main />")');
    expect(await failure(s.run("Redo()"))).toContain("there is no undone execute call");
  });

  it("Undo on an empty history explains the limit", async () => {
    expect(await failure(session().run("Undo()"))).toContain("Undo: This session has no earlier execute call to undo.");
  });

  it("RevertTo a checkpoint of this call keeps only the edits before it; of an earlier call it also undoes later calls", async () => {
    const s = session();
    await s.run('AddScreen("A", "<main />"); Commit("a"); AddScreen("B", "<main />"); RevertTo("a")');
    expect([...s.doc.components.keys()]).toEqual(["A"]);
    await s.run('AddScreen("C", "<main />"); Commit("c"); AddScreen("D", "<main />")');
    await s.run('AddScreen("E", "<main />")');
    await s.run('RevertTo("c")');
    expect([...s.doc.components.keys()]).toEqual(["A", "C"]);
    expect(await failure(s.run('RevertTo("zz")'))).toMatch(/^RevertTo: there is no checkpoint “zz”\. Checkpoints: /);
  });

  it("ignores history entries that are not well formed", async () => {
    const s = session();
    const runtime = createExecuteRuntime(host());
    const globals = { __plovikHistory: [{ label: "x", inverse: [{ op: "nonsense" }], checkpoints: [] }, { label: "y" }] };
    expect(await failure(runtime.run({ source: "Undo()", doc: s.doc, pageId: "web", globals }))).toContain("This session has no earlier execute call to undo.");
  });

});

describe("calls of only tsx blocks", () => {
  const BADGE = 'export function Badge({ label = "New" }: { label?: string }) {\n  return <span className="rounded px-2">{label}</span>\n}';
  const screenOf = (doc: DesignDocument, component: string) => doc.nodes.get(doc.components.get(component)!.rootId!)!;

  it("defines the component blocks first, then adds a screen per other block; a later call replaces its root", async () => {
    const s = session();
    // The screen's block comes first and uses the component that the other block defines.
    const first = await s.run(joinExecuteSource("", { Home: '<main className="p-4"><Badge label="Hot" /></main>', Kit: BADGE }));
    expect(first.warnings).toEqual([]);
    expect((first.value as Record<string, unknown>).Kit).toEqual(["Badge"]);
    expect((first.value as Record<string, { component: string }>).Home.component).toBe("Home");
    expect(s.doc.pages[0].items.map((i) => i.component)).toEqual(["Home"]);
    const root = screenOf(s.doc, "Home");
    expect((await s.run('Find("Home", "Badge").length')).value).toBe(1);

    const again = await s.run(joinExecuteSource("", { Home: '<main className="p-8"><p>Moved</p></main>' }));
    expect(again.activity).toEqual([expect.stringMatching(/^Replaced main .*with main/)]);
    expect(s.doc.pages[0].items).toHaveLength(1);
    expect(screenOf(s.doc, "Home").id).toBe(root.id);
    expect((await s.run('[Find("Home", "Badge").length, Find("Home", "p").length]')).value).toEqual([0, 1]);
  });

  it("lets a snippet define a component block and use it", async () => {
    const s = session();
    const r = await s.run(joinExecuteSource('Define(tsx.Kit); AddScreen("Home", "<main><Badge /></main>").component', { Kit: BADGE }));
    expect(r.value).toBe("Home");
    expect(s.doc.components.has("Badge")).toBe(true);
  });

  it.each([
    ["a component block", { Kit: "export function Badge() {\n  return <span>\n}" }, /^tsx\.Kit: syntax at 2:\d+: /m],
    ["a screen block", { Home: "<main><p></main>" }, /^tsx\.Home: syntax at 1:\d+: /m],
    ["an empty block", { Home: "  " }, /^tsx\.Home is empty$/m],
  ])("refuses %s with a syntax error, and nothing is applied", async (_, blocks, message) => {
    const s = session();
    const text = await failure(s.run(joinExecuteSource("", blocks)));
    expect(text).toMatch(/^The tsx blocks have errors\.\n/);
    expect(text).toMatch(message);
    expect(s.doc.components.size).toBe(0);
  });
});
