import { describe, expect, it, vi } from "vitest";
import { emptyDocument } from "../../document/model";
import { applyOps } from "../../document/ops";
import { createCompanion } from "./companion";
import { formatSyncLink } from "./link";
import { linkedScreens, linkOf, localHash, screenDocument, SYNC_ATTRIBUTE } from "./screens";
import { checkLinks, keepBoth, sendScreen, stateText, takeScreen } from "./sync";
import { design, linked, ok, pencil, SOURCE, tab } from "./test-kit";

describe("linked screens", () => {
  it("keeps the link on the screen's root and lists only links to the two apps", () => {
    let doc = linked(design(SOURCE()), "Home", pencil);
    expect(linkOf(doc, "Home")).toEqual({ ...pencil, local: localHash(design(SOURCE()), "Home") });
    const about = doc.nodes.get(doc.components.get("About")!.rootId!)!;
    doc = applyOps(doc, [{ op: "patch", id: about.id, set: { attrs: [{ name: SYNC_ATTRIBUTE, value: { kind: "literal", value: "app=sketch&file=x&node=y" } }] } }]).doc;
    expect(linkedScreens(doc).map((s) => s.component)).toEqual(["Home"]);
  });

  it("hashes the screen as printed, so the link itself and layout of the source do not count", () => {
    const plain = design(SOURCE());
    expect(localHash(linked(plain, "Home", pencil), "Home")).toBe(localHash(plain, "Home"));
    expect(localHash(design(SOURCE().replace('<p>Hello</p>', '<p>Hello</p>\n\n      ')), "Home")).toBe(localHash(plain, "Home"));
    expect(localHash(design(SOURCE("Hi")), "Home")).not.toBe(localHash(plain, "Home"));
    expect(localHash(plain, "Missing")).toBe("");
  });

  it("checks each linked screen and marks a failed check on that screen only", async () => {
    const base = design(SOURCE());
    let doc = linked(base, "Home", pencil);
    doc = linked(doc, "About", { app: "paper", file: "a", node: "n2", remote: "p1" }, "stale");
    const t = tab(doc, { hash: (args) => (args.includes("--app") && args[args.indexOf("--app") + 1] === "pencil" ? ok({ remote: "r2" }) : { code: 1, stdout: "", stderr: "" }) });
    const entries = await checkLinks(t.ctx);
    expect(entries.map((e) => [e.component, e.state.state, stateText(e)])).toEqual([
      ["Home", "theirs", "Changed in Pencil"],
      ["About", "error", "Paper did not answer"],
    ]);
    // The frame's file goes as one argument, so a name starting with "-" is no option.
    expect(t.calls[0].args).toEqual(["design-sync", "hash", "--app", "pencil", "--file=-rf.pen", "--node=f1"]);
  });

  it.each([
    ["r1", "same", "Up to date"],
    ["r9", "theirs", "Changed in Pencil"],
  ])("gives remote %s the state %s", async (remote, state, text) => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), { hash: () => ok({ remote }) });
    const [entry] = await checkLinks(t.ctx);
    expect([entry.state.state, stateText(entry)]).toEqual([state, text]);
  });

  it("reads the companion's refusal on Linux as the screen's error", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), {});
    const [entry] = await checkLinks(t.ctx);
    expect(stateText(entry)).toBe("Linking frames with Pencil is not available on Linux.");
  });

  it("sends the screen, takes the app's new frame id and records it as one entry", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), { push: () => ok({ node: "f2", remote: "r5" }) });
    await expect(sendScreen(t.ctx, { component: "Home", link: linkOf(t.doc(), "Home")! })).resolves.toBe(true);
    expect(linkOf(t.doc(), "Home")).toMatchObject({ node: "f2", remote: "r5", local: localHash(t.doc(), "Home") });
    expect(t.entries).toEqual(["Sync Home"]);
    const push = t.calls.find((c) => c.args[1] === "push")!;
    expect(push.args.slice(-2)).toEqual(["--bytes", String(new TextEncoder().encode(push.input!).length)]);
    expect(JSON.parse(push.input!)).toEqual({ frame: { type: "frame", children: [] } });
  });

  it("takes the app's frame into the screen, with the pulled side's hash and fresh ids where they clash", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), { pull: () => ok({ kind: "tsx", remote: "r7", name: "Home", tsx: '<section className="p-8"><h1>From Pencil</h1></section>' }) });
    await expect(takeScreen(t.ctx, { component: "Home", link: linkOf(t.doc(), "Home")! })).resolves.toBe(true);
    const doc = t.doc();
    const root = doc.nodes.get(doc.components.get("Home")!.rootId!)!;
    expect(root).toMatchObject({ kind: "element", tag: "section" });
    expect(linkOf(doc, "Home")).toMatchObject({ remote: "r7", local: localHash(doc, "Home") });
    expect(t.entries).toEqual(["Take Home from Pencil"]);
    // The other screen is untouched.
    expect(doc.nodes.get(doc.components.get("About")!.rootId!)!).toMatchObject({ tag: "div" });
  });

  it("refuses to take a frame that needs two components, and changes nothing", async () => {
    const before = linked(design(SOURCE()), "Home", pencil);
    const t = tab(before, { pull: () => ok({ kind: "pen", remote: "r7", name: "Home", pen: "{}" }) });
    t.ctx.readPen = async () => design(SOURCE());
    await expect(takeScreen(t.ctx, { component: "Home", link: linkOf(before, "Home")! })).resolves.toBe(false);
    expect(t.doc()).toBe(before);
    expect(t.failures).toEqual(["Could not sync Home"]);
  });

  it("keeps both: the screen is unlinked and the app's frame comes in as a new linked screen", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), { pull: () => ok({ kind: "tsx", remote: "r8", name: "Home v2", tsx: "<div>Two</div>", width: 320, height: 200 }) });
    await expect(keepBoth(t.ctx, { component: "Home", link: linkOf(t.doc(), "Home")! })).resolves.toBe(true);
    expect(linkOf(t.doc(), "Home")).toBeNull();
    expect(t.entries).toEqual(["Unlink Home"]);
    const [placed] = t.placed;
    expect(placed.pages[0].items[0]).toMatchObject({ component: "HomeV2", x: 0, y: 0, width: 320, height: 200 });
    expect(linkOf(placed, "HomeV2")).toEqual({ app: "pencil", file: "-rf.pen", node: "f1", remote: "r8", local: localHash(placed, "HomeV2") });
  });

  it("refuses every action while the editor shows a version preview", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), { push: () => ok({ node: "f2", remote: "r5" }) });
    t.ctx.previewing = () => true;
    const run = vi.fn();
    t.ctx.render = run;
    await expect(sendScreen(t.ctx, { component: "Home", link: linkOf(t.doc(), "Home")! })).resolves.toBe(false);
    expect(t.failures).toEqual(["Leave the version preview first."]);
    expect(run).not.toHaveBeenCalled();
  });
});

describe("the companion's answers", () => {
  it.each([
    ["a refusal with its last line", { code: 1, stdout: "", stderr: "first\nLinking frames with Paper is not available on Linux.\n" }, "Linking frames with Paper is not available on Linux."],
    ["a silent refusal", { code: 2, stdout: "", stderr: "" }, "Paper did not answer"],
    ["text that is not JSON", { code: 0, stdout: "hello", stderr: "" }, "Paper gave no answer"],
    ["no files", { code: 0, stdout: "{}", stderr: "" }, "Paper gave no files"],
  ])("lists: %s", async (_, result, message) => {
    await expect(createCompanion(async () => result).list("paper")).rejects.toThrow(message);
  });

  it.each([
    ["pull", { kind: "svg", remote: "x" }, "Pencil gave no frame"],
    ["hash", { remote: 3 }, "Pencil gave no hash"],
    ["push", { remote: "x" }, "Pencil did not take the frame"],
  ])("%s with a shape it cannot use", async (action, answer, message) => {
    const c = createCompanion(async () => ok(answer));
    const calls = { pull: () => c.pull("pencil", "f", "n"), hash: () => c.hash("pencil", "f", "n"), push: () => c.push("pencil", "f", "n", {}) };
    await expect(calls[action as keyof typeof calls]()).rejects.toThrow(message);
  });

  it("reads the open files and their frames", async () => {
    const c = createCompanion(async () => ok({ app: "paper", files: [{ id: "d1", name: "Landing", frames: [{ id: "a", name: "Hero" }, { name: "no id" }] }, { id: "d2", name: "Empty", frames: [] }] }));
    await expect(c.list("paper")).resolves.toEqual([{ id: "d1", name: "Landing", frames: [{ id: "a", name: "Hero" }] }, { id: "d2", name: "Empty", frames: [] }]);
  });
});

describe("a screen from pulled markup", () => {
  it("names the component after the frame and says what does not read", () => {
    const doc = screenDocument("my landing / v2", "<div>Hi</div>", { width: 300 });
    expect([...doc.components.keys()]).toEqual(["MyLandingV2"]);
    expect(screenDocument("!!!", "<div>Hi</div>", {}).components.has("Frame")).toBe(true);
    expect(() => screenDocument("Broken", "<div><span></div>", {})).toThrow(/^Plovik could not read Broken/);
    expect(formatSyncLink({ app: "paper", file: "f", node: "n", remote: "", local: "" })).toBe("app=paper&file=f&node=n&remote=&local=");
  });
});
