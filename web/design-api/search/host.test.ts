import { describe, expect, it } from "vitest";
import type { HomeDocument } from "../../shell/home/listing";
import type { RecentDocument } from "../../session/design/recent";
import { localProject, remoteProject } from "../../session/tabs/projects";
import type { ExecuteHost } from "../execute/runtime";
import { blankDesign, helperSession } from "../helpers/test-session";
import { ARCHIVED_FILE, type HostLists } from "./host-documents";
import { hostLists, type ListSources } from "./host-lists";
import { searchDesign, type SearchHit } from "./index";

const LISTS: HostLists = {
  files: [
    { id: "Hq2Zr8Lm", name: "Acme site", updatedAt: "2026-12-01T10:00:00Z", where: "Plovik cloud", current: true },
    { id: "k3Xo9pQa", name: "Acme site (old)", updatedAt: "2026-03-01T10:00:00Z", where: "Plovik cloud", archived: true },
    { id: "/home/ana/Designs/Notes.html", name: "Notes.html", where: "/home/ana/Designs" },
  ],
  projects: [{ id: "/home/ana/code/shop", name: "shop", folder: "/home/ana/code/shop", open: true }],
  captures: [{ id: "item9", title: "example.com", kind: "web page", url: "https://example.com/", capturedAt: "2026-12-02T09:30:00Z" }],
  errors: [{ id: "err_7fK2", message: "TypeError: cart is undefined", runtime: "web", level: "error", count: 3, lastSeen: "2026-12-03T08:00:00Z" }],
};

const brief = (h: SearchHit) => ({ kind: h.kind, id: h.id, subtitle: h.subtitle, actions: h.actions });

describe("host documents", () => {
  it.each([
    ["acme", "file", { kind: "file", id: "Hq2Zr8Lm", subtitle: "current", actions: ['execute({document_id: "Hq2Zr8Lm", input: "…"})'] }],
    ["notes", "file", { kind: "file", id: "/home/ana/Designs/Notes.html", subtitle: undefined, actions: ['execute({document_id: "/home/ana/Designs/Notes.html", input: "…"})'] }],
    ["shop project", "project", { kind: "project", id: "/home/ana/code/shop", subtitle: "/home/ana/code/shop (open)", actions: ['OpenProject("/home/ana/code/shop")'] }],
    ["captured example", "capture", { kind: "capture", id: "item9", subtitle: "web page", actions: ['Get("item9")', 'Screenshot("item9")'] }],
    ["cart undefined error", "error", { kind: "error", id: "err_7fK2", subtitle: "error · web", actions: ["GetErrors()", 'ResolveError("err_7fK2")'] }],
  ])("%j finds the %s first with its actions", (query, _kind, first) => {
    expect(brief(searchDesign(LISTS, { query }).hits[0])).toEqual(first);
  });

  it("an archived file is marked, says to unarchive first, and ranks at half unless the query says archived", () => {
    const a = searchDesign(LISTS, { query: "acme site", kinds: ["file"] });
    expect(a.hits.map((h) => h.id)).toEqual(["Hq2Zr8Lm", "k3Xo9pQa"]);
    expect(a.hits[1]).toMatchObject({ subtitle: ARCHIVED_FILE, actions: ['UnarchiveDesign("k3Xo9pQa")', 'execute({document_id: "k3Xo9pQa", input: "…"})'] });
    const plain = searchDesign({ files: [LISTS.files![1]] }, { query: "acme site" }).hits[0].score!;
    const asked = searchDesign({ files: [LISTS.files![1]] }, { query: "acme site archived" }).hits[0];
    expect(asked.id).toBe("k3Xo9pQa");
    expect(searchDesign({ files: [{ ...LISTS.files![1], archived: false }] }, { query: "acme site" }).hits[0].score).toBeCloseTo(plain * 2, 1);
  });

  it("an id of a file, capture or error answers it with score 1000", async () => {
    const s = helperSession();
    await s.run('AddScreen("Home", "<main />")');
    for (const [id, kind] of [["k3Xo9pQa", "file"], ["item9", "capture"], ["err_7fK2", "error"]]) {
      expect(searchDesign({ doc: s.doc, ...LISTS }, { query: id }).hits[0], id).toMatchObject({ kind, id, score: 1000 });
    }
  });

  it("without the lists there are no documents of those kinds, and kind words search only them", () => {
    for (const kind of ["file", "project", "capture", "error"] as const) expect(searchDesign({}, { query: "acme shop example cart", kinds: [kind] }).hits).toEqual([]);
    expect(Object.keys(searchDesign(LISTS, { query: "acme files" }).facets)).toEqual(["file"]);
    expect(Object.keys(searchDesign(LISTS, { query: "shop projects" }).facets)).toEqual(["project"]);
  });
});

describe("the Search helper over the host's lists", () => {
  it("finds the files and projects the host hands to the call", async () => {
    const host: ExecuteHost = { kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false }, searchLists: () => LISTS };
    const s = helperSession(blankDesign(), host);
    const r = await s.run('Search("acme shop", {kinds: ["file", "project"]}).hits.map((h) => h.kind + ":" + h.id)');
    expect(r.value).toEqual(["project:/home/ana/code/shop", "file:Hq2Zr8Lm", "file:k3Xo9pQa"]);
    // A host without lists: the helper searches the design and the built-in documents only.
    expect((await helperSession().run('Search("acme", {kinds: ["file"]}).hits.length')).value).toBe(0);
  });
});

describe("what the window knows of files and projects", () => {
  const listed: HomeDocument[] = [
    { id: "c1", providerId: "plovik-cloud", name: "Launch", updatedAt: "2026-12-01T10:00:00.000Z" },
    { id: "c2", providerId: "plovik-cloud", name: "Old launch", updatedAt: "2026-02-01T10:00:00.000Z", archivedAt: "2026-03-01T10:00:00.000Z" },
    { id: "m1", providerId: "this-mac", name: "On the Mac", updatedAt: "2026-11-01T10:00:00.000Z" },
  ];
  const recent: RecentDocument[] = [
    { id: "storage:plovik-cloud:c1", kind: "storage", providerId: "plovik-cloud", documentId: "c1", name: "Launch (renamed since)", updatedAt: "2026-12-02T10:00:00.000Z" },
    { id: "local:/home/ana/Designs/Notes.html", kind: "local", path: "/home/ana/Designs/Notes.html", name: "Notes.html", updatedAt: "2026-12-03T10:00:00.000Z" },
  ];
  const shop = localProject("/home/ana/code/shop");
  const mac = remoteProject({ deviceName: "Studio", folderName: "code", deviceId: "d1", folderId: "fo1", path: "site" });
  const sources = (extra: Partial<ListSources> = {}): ListSources => ({
    listed: () => listed, recent: () => recent,
    projects: () => [{ location: mac, name: "site", openedAt: "2026-12-01T00:00:00.000Z" }, { location: shop, name: "shop", openedAt: "2026-11-01T00:00:00.000Z" }],
    openProjects: () => [shop], ...extra,
  });

  it("lists Home's designs first, then recent ones not listed, each once, with the open design current", () => {
    const lists = hostLists({ fileId: "c1" }, sources());
    expect(lists.files).toEqual([
      { id: "c1", name: "Launch", updatedAt: "2026-12-01T10:00:00.000Z", where: "Plovik cloud", current: true, archived: false },
      { id: "c2", name: "Old launch", updatedAt: "2026-02-01T10:00:00.000Z", where: "Plovik cloud", current: false, archived: true },
      { id: "m1", name: "On the Mac", updatedAt: "2026-11-01T10:00:00.000Z", where: "This Mac", current: false, archived: false },
      { id: "/home/ana/Designs/Notes.html", name: "Notes.html", updatedAt: "2026-12-03T10:00:00.000Z", where: "/home/ana/Designs", current: false },
    ]);
    expect(hostLists({ path: "/home/ana/Designs/Notes.html" }, sources()).files!.filter((f) => f.current).map((f) => f.id)).toEqual(["/home/ana/Designs/Notes.html"]);
  });

  it("lists the open projects first, then the recent ones, each once", () => {
    expect(hostLists({}, sources()).projects).toEqual([
      { id: "/home/ana/code/shop", name: "shop", folder: "/home/ana/code/shop", open: true },
      { id: "remote:d1:fo1:site", name: "site", folder: "Studio: code/site", openedAt: "2026-12-01T00:00:00.000Z" },
    ]);
    const none = hostLists({}, { listed: () => [], recent: () => [], projects: () => [], openProjects: () => [] });
    expect(none).toEqual({ files: [], projects: [] });
  });

  it("the lists become hits: the current design and a remote project", () => {
    const lists = hostLists({ fileId: "c1" }, sources());
    expect(searchDesign(lists, { query: "launch", kinds: ["file"] }).hits.map((h) => [h.id, h.subtitle])).toEqual([["c1", "current"], ["c2", ARCHIVED_FILE]]);
    expect(searchDesign(lists, { query: "site project" }).hits[0]).toMatchObject({ kind: "project", id: "remote:d1:fo1:site", actions: ['OpenProject("Studio: code/site")'] });
  });
});
