// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { installFakeInternals } from "../../shell/host/fake-internals";

vi.mock("../../document/runtime", async (original) => ({ ...(await original<object>()), loadOfflineRuntime: async () => ({ vendor: "/* vendor */", shaders: "/* shaders */" }) }));

let host: ReturnType<typeof installFakeInternals> | null = null;
beforeEach(() => vi.resetModules());
afterEach(() => {
  host?.uninstall();
  host = null;
});

/** A "PLR1" container of these routes, each answered with `bytes`. */
function container(routes: readonly string[], mimeType: string, bytes: (route: string) => Uint8Array): ArrayBuffer {
  const utf8 = new TextEncoder();
  const parts: Uint8Array[] = [utf8.encode("PLR1")];
  const length = (n: number) => new Uint8Array(new Uint32Array([n]).buffer);
  parts.push(length(routes.length));
  for (const route of routes) for (const field of [utf8.encode(route), utf8.encode(mimeType), bytes(route)]) parts.push(length(field.length), field);
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) (out.set(p, at), (at += p.length));
  return out.buffer;
}

async function onePagePdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  pdf.addPage([100, 100]);
  return pdf.save();
}

const doc = makeDoc(
  [comp("Hero", "hr"), comp("Card", "cr")],
  [el("hr", "Hero", null, ["hc"]), el("hc", "Hero", "hr"), el("cr", "Card", null)],
  [page("p1", [item("i1", "Hero"), item("i2", "Card")], { name: "Home" }), page("p2", [item("i3", "Card")], { name: "Shop" })],
);

/** The desktop app: renders whatever is asked, saves where the dialog says, keeps the written files. */
async function inHost(options: { pdf?: Uint8Array; skip?: string } = {}) {
  const written = new Map<string, Uint8Array>();
  host = installFakeInternals((cmd, args) => {
    if (cmd === "render_frames") {
      const request = args.request as { frames: string[]; format: string };
      const routes = request.frames.filter((r) => r !== options.skip);
      return container(routes, "x", (route) => (request.format === "pdf" ? options.pdf! : new TextEncoder().encode(`${request.format} ${route}`)));
    }
    if (cmd === "plugin:dialog|save") return `/out/${(args.options as { defaultPath: string }).defaultPath}`;
    if (cmd === "plugin:fs|write_file") return void written.set(args.path as string, Uint8Array.from(atob((args.data as { base64: string }).base64), (c) => c.charCodeAt(0)));
    if (cmd.startsWith("plugin:notification|")) return false;
    if (cmd === "plugin:fs|exists") return false;
    if (cmd === "plugin:fs|mkdir") return null;
    throw new Error(`unexpected ${cmd}`);
  });
  const run = await import("./run");
  const { createSession } = await import("../../session/design/session");
  const { listFrames } = await import("./frames");
  const { jobStore } = await import("../../shell/jobs");
  const session = createSession({ doc });
  session.updateBase({ path: "/designs/Shop.html" });
  return { run, session, frames: listFrames(doc), written, jobs: jobStore };
}

// Each test loads the export modules afresh, which takes long on a loaded machine.
describe("export jobs in the desktop app", { timeout: 120_000 }, () => {
  it("renders each setting through the export view and saves every file beside the first", async () => {
    const { run, session, frames, written } = await inHost();
    const notice = await run.exportWithSettings(session, { frames: frames.slice(0, 2), settings: [{ format: "png", scale: 2 }, { format: "jpg", scale: 1, suffix: "-small" }] });
    const renders = host!.calls.filter((c) => c.cmd === "render_frames").map((c) => c.args.request as { frames: string[]; scale: number; format: string; html: string });
    expect(renders.map((r) => [r.format, r.scale, r.frames])).toEqual([["png", 2, ["#/Home/Hero", "#/Home/Card"]], ["jpg", 1, ["#/Home/Hero", "#/Home/Card"]]]);
    expect(renders[0].html).toContain("/* vendor */");
    expect([...written.keys()]).toEqual(["/out/Home-Card@2x.png", "/out/Home-Hero-small.jpg", "/out/Home-Card-small.jpg", "/out/Home-Hero@2x.png"]);
    expect(new TextDecoder().decode(written.get("/out/Home-Card-small.jpg"))).toBe("jpg #/Home/Card");
    expect(notice?.message).toBe("Exported 4 files to out");
  });

  it("merges the PDFs of several frames into one named after the design", async () => {
    const { run, session, frames, written } = await inHost({ pdf: await onePagePdf() });
    await run.exportFrames(session, { frames, format: "pdf", scale: 1 });
    expect([...written.keys()]).toEqual(["/out/Shop.pdf"]);
    const merged = await PDFDocument.load(written.get("/out/Shop.pdf")!);
    expect(merged.getPageCount()).toBe(3);
  });

  it.each([
    ["no frames", [] as number[], undefined, "Choose at least one frame to export."],
    ["a frame that does not render", [1], "#/Home/Card", "The chosen frames have nothing to export."],
  ])("fails the job with %s", async (_, pick, skip, text) => {
    const { run, session, frames, written, jobs } = await inHost({ skip });
    await expect(run.exportFrames(session, { frames: pick.map((i) => frames[i]), format: "png", scale: 2 })).resolves.toBeNull();
    expect(jobs.getState().jobs.map((j) => [j.title, j.error])).toEqual([[pick.length ? "Export Card as PNG" : "Export 0 frames as PNG", text]]);
    expect(written.size).toBe(0);
  });

  it("refuses an export link naming a frame the design lacks", async () => {
    const { run, session } = await inHost();
    await expect(run.exportFrameToDownloads(session, { frame: "Nope", format: "png", scale: 2 })).rejects.toThrow('This design has no frame named "Nope".');
  });
});

describe("export commands", { timeout: 120_000 }, () => {
  it.each([
    ["nothing selected exports every frame", [], ["#/Home/Hero", "#/Home/Card", "#/Shop/Card"]],
    ["two layers of one frame export it once", ["hc", "hr"], ["#/Home/Hero"]],
  ])("%s as PNG at 2x", async (_, ids, routes) => {
    const { session } = await inHost();
    const { registerExportCommands } = await import("./commands");
    const { runMenuAction } = await import("../../shell/menus/actions");
    session.selected.setState({ id: ids[0] ?? null, ids });
    const stop = registerExportCommands(session);
    runMenuAction("export-png");
    await vi.waitFor(() => expect(host!.calls.some((c) => c.cmd === "plugin:dialog|save")).toBe(true));
    const request = host!.calls.find((c) => c.cmd === "render_frames")!.args.request as { frames: string[]; scale: number };
    expect([request.frames, request.scale]).toEqual([routes, 2]);
    stop();
  });
});
