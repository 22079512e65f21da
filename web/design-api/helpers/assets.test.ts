import { describe, expect, it, vi } from "vitest";
import type { ElementNode } from "../../document/model";
import { applyOps } from "../../document/ops";
import { isSnippetError } from "../execute/errors";
import { createExecuteRuntime } from "../execute/runtime";
import { hostDownload, readDownloadAnswer } from "../execute/host-download";
import { forgetLogoList } from "./logos";
import { blankDesign, helperSession } from "./test-session";

const SCREEN = 'AddScreen("Home", \'<main data-name="Page" className="p-4"><nav data-name="Nav" className="flex gap-2" /></main>\')';

const element = (s: { doc: ReturnType<typeof blankDesign> }, id: string) => s.doc.nodes.get(id) as ElementNode;
const attr = (n: ElementNode, name: string) => n.attrs.find((a) => a.name === name)?.value;

describe("icons in TSX", () => {
  it("turns <Icon> into the Lucide SVG: size-6 by default, given classes kept, named, hidden or labelled", async () => {
    const s = helperSession();
    await s.run(SCREEN);
    const cases: Array<[string, string, Record<string, unknown>]> = [
      ['<Icon name="arrow-right" />', "size-6", { "data-name": "arrow-right", "aria-hidden": "true" }],
      ['<Icon name="arrow-right" className="text-accent" />', "size-6 text-accent", { "aria-hidden": "true" }],
      ['<Icon name="arrow-right" className="w-4 h-4 text-ink" />', "w-4 h-4 text-ink", {}],
      ['<Icon name="arrow-right" className="md:size-8" data-name="Next" aria-label="Next page" />', "md:size-8", { "data-name": "Next", role: "img", "aria-label": "Next page" }],
      ['<Icon name="house" size={20} />', "size-[20px]", { "data-name": "house" }],
    ];
    for (const [tsx, classes, attrs] of cases) {
      const result = await s.run(`Insert("Nav", '${tsx}')`);
      const svg = element(s, (result.value as { id: string }).id);
      expect(svg.tag, tsx).toBe("svg");
      expect(svg.className.classes.join(" "), tsx).toBe(classes);
      for (const [name, value] of Object.entries(attrs)) expect(attr(svg, name), `${tsx} ${name}`).toEqual({ kind: "literal", value });
      if (!("aria-label" in attrs)) expect(attr(svg, "role")).toBeUndefined();
      expect(attr(svg, "viewBox")).toEqual({ kind: "literal", value: "0 0 24 24" });
      expect(svg.childIds.length).toBeGreaterThan(0);
    }
  });

  it("makes an icon in a prop value an instance of a component made for that icon, once", async () => {
    const s = helperSession();
    await s.run('Define("export function Chip({ icon, label }: { icon?: ReactNode; label: string }) { return <span>{icon}{label}</span> }")');
    await s.run(SCREEN);
    const result = await s.run(`Insert("Nav", '<div><Chip label="Go" icon={<Icon name="arrow-right" className="text-accent" />} /><Chip label="Back" icon={<Icon name="arrow-right" />} />{<Icon name="house" />}</div>')`);
    expect(result.activity).toContain("Made component IconArrowRight for an icon");
    const made = s.doc.components.get("IconArrowRight")!;
    const root = s.doc.nodes.get(made.rootId!) as ElementNode;
    expect([root.tag, root.className.parts]).toEqual(["svg", [{ kind: "prop", prop: "className" }]]);
    const chips = [...s.doc.nodes.values()].filter((n) => n.kind === "instance" && n.of === "Chip");
    const icons = chips.map((c) => {
      const value = c.kind === "instance" ? c.props.find((p) => p.name === "icon")!.value : null;
      const node = value?.kind === "node" ? s.doc.nodes.get(value.id) : undefined;
      return node?.kind === "instance" ? [node.of, node.props.find((p) => p.name === "className")?.value] : null;
    });
    expect(icons).toEqual([
      ["IconArrowRight", { kind: "literal", value: "size-6 text-accent" }],
      ["IconArrowRight", { kind: "literal", value: "size-6" }],
    ]);
    expect([...s.doc.nodes.values()].some((n) => n.kind === "element" && n.tag === "svg" && attr(n, "data-name")?.kind === "literal" && attr(n, "data-name")!.kind === "literal" && (attr(n, "data-name") as { value: string }).value === "house")).toBe(true);
  });

  it("makes one icon per name of a name ternary, with the note", async () => {
    const s = helperSession();
    const result = await s.run(`Define('export function Toggle({ open }: { open?: boolean }) { return <button><Icon name={open ? "chevron-up" : "chevron-down"} /></button> }')`);
    expect(result.notes).toContain("Plovik made conditional icons from the name ternary (chevron-up, chevron-down): one <Icon> for each name.");
    const names = [...s.doc.nodes.values()].flatMap((n) => (n.kind === "element" && n.tag === "svg" ? [attr(n, "data-name")] : []));
    expect(names).toEqual([{ kind: "literal", value: "chevron-up" }, { kind: "literal", value: "chevron-down" }]);
  });

  it.each([
    ['<Icon name="arow-right" />', /^Insert: there is no Lucide icon "arow-right" \(line 1\)\. .*Icon names are lower case with hyphens/],
    ['<Icon name="hosue" />', /there is no Lucide icon "hosue" \(line 1\)/],
    ['<Icon name="ArrowRight" />', /^Insert: "ArrowRight" \(line 1\) is not a Lucide icon name; they are lower case with hyphens, such as "arrow-right"\./],
    ['<div>\\n<Icon className="size-4" /></div>', /^Insert: the <Icon> at line 2 has no name\. Give the Lucide name, such as <Icon name="arrow-right" \/>/],
    ["<Icon name={iconName} />", /^Insert: the <Icon> at line 1 gives its name as an expression\./],
    ['<Icon name="house" size="big" />', /^Insert: the <Icon> at line 1 takes size as a number of pixels/],
  ])("refuses %s with its sentence, applying nothing", async (tsx, message) => {
    const s = helperSession();
    await s.run(SCREEN);
    expect(await s.failure(`iconName = "x"; Insert("Nav", '${tsx}')`)).toMatch(message);
  });

  it("names close icons for an unknown one", async () => {
    const s = helperSession();
    await s.run(SCREEN);
    expect(await s.failure(`Insert("Nav", '<Icon name="arrow-rihgt" />')`)).toContain("Close names: arrow-");
  });

  it("leaves <Icon> alone when the design has its own Icon component", async () => {
    const s = helperSession();
    await s.run('Define("export function Icon({ name }: { name: string }) { return <i>{name}</i> }")');
    await s.run(SCREEN);
    const result = await s.run(`Insert("Nav", '<Icon name="house" />')`);
    const node = s.doc.nodes.get((result.value as { id: string }).id)!;
    expect(node.kind).toBe("instance");
  });
});

describe("InsertIcon", () => {
  it("inserts the icon's SVG with size-6, or the given class and name; as keeps it", async () => {
    const s = helperSession();
    await s.run(SCREEN);
    const plain = await s.run('await InsertIcon("Nav", "search")');
    const svg = element(s, (plain.value as { id: string }).id);
    expect(svg.className.classes).toEqual(["size-6"]);
    expect(attr(svg, "data-name")).toEqual({ kind: "literal", value: "search" });
    const named = await s.run('await InsertIcon("Nav", "search", {className: "size-4 text-muted", name: "Find", index: 0, as: "find"})');
    const second = element(s, (named.value as { id: string }).id);
    expect(second.className.classes).toEqual(["size-4", "text-muted"]);
    expect(attr(second, "data-name")).toEqual({ kind: "literal", value: "Find" });
    expect((s.doc.nodes.get(second.parentId!) as ElementNode).childIds[0]).toBe(second.id);
    expect(named.saved).toContain("find");
  });

  it.each([
    ['await InsertIcon("Nav", 3)', 'InsertIcon takes a Lucide icon name, such as InsertIcon(parent, "arrow-right")'],
    ['await InsertIcon("Nav", "serch")', 'InsertIcon: there is no Lucide icon "serch". Close names:'],
    ['await InsertIcon("Nav", "search", {className: 4})', 'InsertIcon: className is text, such as {className: "size-5 text-accent"}'],
    ['await InsertIcon("Nowhere", "search")', 'Nothing has the id or name "Nowhere".'],
  ])("%s fails", async (source, message) => {
    const s = helperSession();
    await s.run(SCREEN);
    expect(await s.failure(source)).toContain(message);
  });
});

describe("templates", () => {
  it("lists the nine templates, filtered by kind and word, and checks its options", async () => {
    const s = helperSession();
    expect(((await s.run("ListTemplates()")).value as unknown[]).length).toBe(9);
    expect(((await s.run('ListTemplates({kind: "mobile"})')).value as Array<{ id: string }>).map((t) => t.id)).toEqual(["mobile-app", "expo-swiftui"]);
    expect(((await s.run('ListTemplates({query: "PRICING"})')).value as Array<{ id: string }>).map((t) => t.id)).toEqual(["pricing"]);
    expect(await s.failure('ListTemplates({kind: "poster"})')).toContain('ListTemplates: kind is "website", "app", "mobile", "slides"');
  });

  it("copies a template in as one undo step, renaming taken component names", async () => {
    const s = helperSession();
    await s.run('AddScreen("Pricing", "<main />")');
    const before = s.doc;
    const result = await s.run('InsertTemplate("pricing")');
    const value = result.value as { screens: string[]; components: string[]; renamed: Record<string, string> };
    expect(value.screens.length).toBeGreaterThan(0);
    expect(value.renamed.Pricing).toBe("Pricing2");
    expect(s.doc.components.has("Pricing2")).toBe(true);
    expect(s.doc.pages[0].items.map((i) => i.component)).toEqual(["Pricing", ...value.screens.map((id) => s.doc.pages[0].items.find((i) => i.id === id)!.component)]);
    expect(result.activity).toEqual([expect.stringMatching(/^Inserted the template Pricing \(\d+ screens?, \d+ components?\) on “Web”$/)]);
    expect(result.label).toBe(`Agent: ${result.activity[0]}`);
    // The copy's screens keep their layout beside what the page held, overlapping nothing.
    const [first] = s.doc.pages[0].items;
    expect(s.doc.pages[0].items.slice(1).every((i) => i.x >= first.x + (first.width ?? 0))).toBe(true);
    // One call, one history entry: undoing it gives the design back as it was.
    const undone = await s.run("Undo()");
    expect(undone.value).toEqual({ undone: [result.label] });
    expect(applyOps(before, []).doc.components.size).toBe(s.doc.components.size);
    expect([...s.doc.components.keys()]).toEqual([...before.components.keys()]);
    expect(s.doc.pages[0].items).toEqual(before.pages[0].items);
    expect(s.doc.theme).toEqual(before.theme);
  });

  it.each([
    ['InsertTemplate("poster")', 'InsertTemplate: there is no template "poster". Templates: landing-page, pricing'],
    ["InsertTemplate(4)", "InsertTemplate takes a template id, such as InsertTemplate(\"pricing\")"],
    ['const id = ["dash", "board"].join(""); InsertTemplate(id)', 'InsertTemplate: the template "dashboard" was not read before the call ran.'],
    ['InsertTemplate("pricing", {x: "left"})', "InsertTemplate: x is a number, such as {x: 0}"],
  ])("%s fails", async (source, message) => {
    expect(await helperSession().failure(source)).toContain(message);
  });
});

describe("kit arguments, generation and tracing in this build", () => {
  const s = () => helperSession();
  it.each([
    ['UseKit("bootstrap")', 'UseKit takes "shadcn" or "heroui"'],
    ['UseKit("shadcn", {only: ["Button", "Carousel"]})', 'UseKit: only lists kit components: Button, Badge, Card, Input, Switch, Checkbox, Tabs, Tab, Avatar, Separator, Tooltip; "Carousel" is not one'],
    ['UseKit("shadcn", {only: []})', 'UseKit: only lists at least one kit component, such as UseKit("shadcn", {only: ["Button", "Card"]})'],
    ['await GenerateImage("  ")', 'GenerateImage takes a prompt, such as GenerateImage("a calm mountain lake at dawn", {kind: "photo"})'],
    ['await GenerateImage("a lake", {kind: "video"})', 'GenerateImage: kind is "photo" or "logo"'],
    ['await GenerateImage("a lake", {width: -4})', "GenerateImage: width is a number of pixels above 0"],
    ['await GenerateImage("a lake", {kind: "photo", width: 1024})', "GenerateImage needs Codex on a Mac. Open the Plovik app on a Mac with Codex, or pair a Mac in Settings > Remote and keep it awake."],
    ['await TraceImage("https://example.com/a.png", {threshold: 2})', "TraceImage: threshold is a number from 0 to 1"],
    ['await TraceImage("https://example.com/a.png", {colour: "red"})', 'TraceImage: colour is a hex colour such as "#1a1a1a"'],
    ['await TraceImage("https://example.com/a.png", {turnpolicy: "up"})', "TraceImage: turnpolicy is one of minority, majority, black, white, left, right, random"],
    ['await TraceImage("https://example.com/a.png")', "TraceImage: an image address needs a parent for the traced layer"],
    ['await TraceImage("data:text/html,<b>", {parent: "x"})', "TraceImage takes an image layer, or an http(s) or data URL of a PNG, JPEG, WebP or GIF image"],
  ])("%s fails with its sentence", async (source, message) => {
    expect(await s().failure(source)).toContain(message);
  });

  it("checks the layer a trace works on before saying the tracer is missing", async () => {
    const t = helperSession();
    await t.run('AddScreen("Cover", \'<img data-name="Photo" src="https://example.com/a.png" alt="" />\'); AddScreen("Home", \'<main><p data-name="Intro">Hi</p><img data-name="Logo" src="https://example.com/l.png" alt="" /></main>\')');
    expect(await t.failure('await TraceImage("Intro")')).toContain("TraceImage: “Intro” is not an image.");
    expect(await t.failure('await TraceImage("Photo")')).toContain("the image is the root of its screen, so the traced layer can only replace it: pass {replace: true}");
    expect(await t.failure('await TraceImage("Logo", {smoothness: 0.2})')).toBe("TraceImage needs Codex on a Mac. Open the Plovik app on a Mac with Codex, or pair a Mac in Settings > Remote and keep it awake.");
  });
});

// ---------------------------------------------------------------------------
// Logos and photos through the host's download

const SVG = '<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" onload="alert(1)"><title>Acme</title><script>alert(1)</script><path style="fill:#635bff;cursor:pointer" fill-rule="evenodd" d="M0 0h24v24H0z"/></svg>';
const LIST = [
  { id: 1, title: "Acme", category: "Software", route: { light: "https://svgl.example/acme-light.svg", dark: "https://svgl.example/acme-dark.svg" }, wordmark: "https://svgl.example/acme-word.svg", url: "https://acme.example" },
  { id: 2, title: "Acme Cloud", category: ["Hosting"], route: "https://svgl.example/cloud.svg" },
  { id: 3, title: "Zeta", category: "Finance", route: "https://svgl.example/zeta.svg" },
];

type Answer = { status?: number; type?: string; body?: string; location?: string };

/** A session whose downloads go through a stand-in for the host's download_public. */
function hostSession(answers: (url: string, args: Record<string, unknown>) => Answer) {
  const calls: Array<Record<string, unknown>> = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    expect(command).toBe("download_public");
    calls.push(args);
    const a = answers(args.url as string, args);
    const head = JSON.stringify({ status: a.status ?? 200, contentType: a.type ?? "", location: a.location ?? "" });
    return new TextEncoder().encode(`${head}\n${a.body ?? ""}`).buffer as ArrayBuffer;
  });
  const runtime = createExecuteRuntime({ kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false }, fetch: hostDownload(invoke), fetchChecksAddresses: true });
  let doc = blankDesign();
  let globals: Record<string, unknown> = {};
  forgetLogoList();
  return {
    calls,
    get doc() {
      return doc;
    },
    async run(source: string) {
      const result = await runtime.run({ source, doc, pageId: "web", globals });
      doc = applyOps(doc, result.ops).doc;
      globals = { ...result.globals };
      return result;
    },
    async failure(source: string) {
      try {
        await runtime.run({ source, doc, pageId: "web", globals });
      } catch (error) {
        expect(isSnippetError(error)).toBe(true);
        return (error as Error).message;
      }
      throw new Error(`the call did not fail: ${source}`);
    },
  };
}

const service = (url: string): Answer => {
  if (url === "https://api.svgl.app/") return { type: "application/json", body: JSON.stringify(LIST) };
  if (url.endsWith(".svg")) return { type: "image/svg+xml", body: SVG.replace("#635bff", url.includes("dark") ? "#ffffff" : "#635bff") };
  return { status: 404 };
};

describe("logos", () => {
  it("searches the service's list once for the page, best names first, within the limit", async () => {
    const s = hostSession(service);
    const first = await s.run('await SearchLogos("acme")');
    expect((first.value as Array<{ title: string }>).map((l) => l.title)).toEqual(["Acme", "Acme Cloud"]);
    expect(first.value).toEqual([
      { id: "1", title: "Acme", category: ["Software"], light: true, dark: true, wordmark: true, url: "https://acme.example" },
      { id: "2", title: "Acme Cloud", category: ["Hosting"], light: true, dark: false, wordmark: false },
    ]);
    await s.run('await SearchLogos("zeta", {limit: 1})');
    expect(s.calls.map((c) => [c.url, c.expect, c.timeoutMs])).toEqual([["https://api.svgl.app/", "json", 15000]]);
    expect(await s.failure('await SearchLogos("acme", {limit: 31})')).toContain("SearchLogos: limit is a whole number from 1 to 30");
  });

  it("inserts the logo as inline SVG: h-8 w-auto, labelled, the dark version asked for, nothing of its script", async () => {
    const s = hostSession(service);
    await s.run(SCREEN);
    const result = await s.run('await InsertLogo("Nav", "acme", {theme: "dark"})');
    expect(result.activity).toEqual(["Inserted the Acme logo from svgl"]);
    const svg = element(s, (result.value as { id: string }).id);
    expect(svg.className.classes).toEqual(["h-8", "w-auto"]);
    expect(attr(svg, "role")).toEqual({ kind: "literal", value: "img" });
    expect(attr(svg, "aria-label")).toEqual({ kind: "literal", value: "Acme" });
    expect(svg.attrs.map((a) => a.name)).not.toContain("onload");
    const children = svg.childIds.map((id) => s.doc.nodes.get(id) as ElementNode);
    expect(children.map((c) => c.tag)).toEqual(["path"]);
    expect(attr(children[0], "fill")).toEqual({ kind: "literal", value: "#ffffff" });
    expect(attr(children[0], "fillRule")).toEqual({ kind: "literal", value: "evenodd" });
    expect(s.calls.at(-1)).toMatchObject({ url: "https://svgl.example/acme-dark.svg", expect: "image", timeoutMs: 20000, maxBytes: 20971520 });
  });

  it.each([
    ['await InsertLogo("Nav", "nobody")', 'InsertLogo: the logo service has no logo for "nobody".'],
    ['await InsertLogo("Nav", "zeta", {wordmark: true})', "InsertLogo: the Zeta logo has no wordmark; leave out wordmark for its mark"],
    ['await InsertLogo("Nav", "acme", {theme: "blue"})', 'InsertLogo: theme is "light" or "dark"'],
  ])("%s fails", async (source, message) => {
    const s = hostSession(service);
    await s.run(SCREEN);
    expect(await s.failure(source)).toContain(message);
  });

  it("refuses what is not an image, an image over the cap and what the host refuses, with their texts", async () => {
    const cases: Array<[Answer | Error, string]> = [
      [{ type: "text/html", body: "<html></html>" }, "InsertLogo: that is text/html, not an image"],
      [new Error("the image is 24 MB; the limit is 20 MB"), "InsertLogo: the image is 24 MB; the limit is 20 MB"],
      [new Error("Plovik does not send requests to this computer or a private network."), "InsertLogo: Plovik does not send requests to this computer or a private network."],
      [{ status: 503 }, "InsertLogo: svgl.example answered 503"],
      [new Error("Operation timed out after 20001 milliseconds with 0 bytes received"), "InsertLogo: svgl.example did not answer within 20 s"],
    ];
    for (const [answer, message] of cases) {
      const s = hostSession((url) => {
        if (!url.endsWith(".svg")) return service(url);
        if (answer instanceof Error) throw answer;
        return answer;
      });
      await s.run(SCREEN);
      expect(await s.failure('await InsertLogo("Nav", "zeta")')).toContain(message);
    }
  });

  it("follows a redirect hop by hop and refuses one that leads to this computer", async () => {
    const s = hostSession((url) => (url === "https://svgl.example/zeta.svg" ? { status: 302, location: "https://cdn.svgl.example/zeta.svg" } : url === "https://cdn.svgl.example/zeta.svg" ? { status: 302, location: "http://127.0.0.1:7600/" } : service(url)));
    await s.run(SCREEN);
    expect(await s.failure('await InsertLogo("Nav", "zeta")')).toContain("InsertLogo: 127.0.0.1 is a private address; only public hosts can be reached here");
    expect(s.calls.map((c) => c.url)).toEqual(["https://api.svgl.app/", "https://svgl.example/zeta.svg", "https://cdn.svgl.example/zeta.svg"]);
  });
});

describe("photos", () => {
  const results = { results: [
    { url: "https://photos.example/1.jpg", title: "Lake", creator: "Ann", license: "by", license_version: "4.0", width: 1200, height: 800, foreign_landing_url: "https://photos.example/1", source: "flickr" },
    { url: "javascript:alert(1)", title: "Bad" },
    { url: "https://photos.example/2.jpg", title: "Hill", license: "cc0" },
  ] };

  it("asks the photo service for commercial licences with the count and orientation, within 15 s", async () => {
    const s = hostSession(() => ({ type: "application/json", body: JSON.stringify(results) }));
    const result = await s.run('await SearchPhotos("mountain lake", {count: 3, orientation: "landscape"})');
    expect(result.value).toEqual([
      { url: "https://photos.example/1.jpg", license: "BY 4.0", credit: "Lake by Ann, BY 4.0", title: "Lake", width: 1200, height: 800, page: "https://photos.example/1", source: "flickr" },
      { url: "https://photos.example/2.jpg", license: "CC0", credit: "Hill, CC0", title: "Hill" },
    ]);
    const asked = new URL(s.calls[0].url as string);
    expect([asked.origin + asked.pathname, asked.searchParams.get("q"), asked.searchParams.get("license_type"), asked.searchParams.get("page_size"), asked.searchParams.get("aspect_ratio")]).toEqual(["https://api.openverse.org/v1/images/", "mountain lake", "commercial", "3", "wide"]);
    expect(s.calls[0]).toMatchObject({ expect: "json", timeoutMs: 15000 });
  });

  it.each([
    ['await SearchPhotos("")', "SearchPhotos takes words that describe the photo"],
    ['await SearchPhotos("lake", {count: 21})', "SearchPhotos: count is a whole number from 1 to 20, such as {count: 6}"],
    ['await SearchPhotos("lake", {orientation: "wide"})', 'SearchPhotos: orientation is "landscape", "portrait" or "square"'],
  ])("%s fails", async (source, message) => {
    expect(await hostSession(() => ({})).failure(source)).toContain(message);
  });
});

describe("the host's download answer", () => {
  it("reads the head line and the body's bytes", async () => {
    const bytes = new Uint8Array([...new TextEncoder().encode('{"status":200,"contentType":"image/png","location":""}\n'), 0x89, 0x50, 0x0a, 0x00]);
    const answer = readDownloadAnswer(bytes.buffer);
    expect(answer.status).toBe(200);
    expect(answer.headers.get("content-type")).toBe("image/png");
    expect([...new Uint8Array(await answer.arrayBuffer())]).toEqual([0x89, 0x50, 0x0a, 0x00]);
    const moved = readDownloadAnswer(new TextEncoder().encode('{"status":301,"contentType":"","location":"/b"}\n').buffer as ArrayBuffer);
    expect([moved.status, moved.headers.get("location")]).toEqual([301, "/b"]);
  });
});
