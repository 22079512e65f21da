import { describe, expect, it } from "vitest";
import { LINK_TEXTS, MAX_LINKS, parseLink, parseSettingsLink, performLinks, planLinks, type LinkPerformers } from "./deep-links";

describe("parseLink", () => {
  it.each<[string, unknown]>([
    ["plovik:new", { kind: "new" }],
    ["plovik://new", { kind: "new" }],
    ["plovik://new/", { kind: "new" }],
    ["plovik:update", { kind: "update" }],
    ["plovik://go/templates", { kind: "go", place: { kind: "catalog", id: "templates" } }],
    ["plovik:go/Shortcuts?x=1#y", { kind: "go", place: { kind: "catalog", id: "shortcuts" } }],
    ["plovik://go/design/Ab_9-x", { kind: "go", place: { kind: "design", fileId: "Ab_9-x" } }],
    ["plovik://go/F/zz", { kind: "go", place: { kind: "design", fileId: "zz" } }],
    ["plovik://go/nowhere", null],
    ["plovik://go", null],
    ["plovik://open?file=abc123", { kind: "open-cloud", fileId: "abc123" }],
    ["plovik://open?path=%2Fhome%2Fme%2FHome%20page.HTML", { kind: "open-path", path: "/home/me/Home page.HTML", name: "Home page" }],
    ["plovik://open?path=/d/a.pen&file=f1", { kind: "open-cloud", fileId: "f1" }],
    ["plovik://open?src=https%3A%2F%2Fexample.com%2Fd.html&path=/d/a.html", { kind: "open-path", path: "/d/a.html", name: "a" }],
    ["plovik://open?src=https%3A%2F%2Fexample.com%2Fd.html", { kind: "open-address", url: "https://example.com/d.html" }],
    ["plovik://open", null],
    ["plovik://open?file=", null],
    // Cloud ids are checked as in go/design links.
    ["plovik://open?file=..%2F..%2Fx", null],
    ["plovik://open?file=a%20b", null],
    ["plovik://project?path=%20/src/app%20&mac=m1&share=%20&trace=t", { kind: "project", path: "/src/app", mac: "m1", trace: "t" }],
    ["plovik://project?mac=m1", null],
    ["plovik://export?frame=Hero&scale=2", { kind: "export", frame: "Hero", format: "png", scale: 2 }],
    ["plovik://export?frame=Hero", { kind: "export", frame: "Hero", format: "png", scale: 1 }],
    ["plovik://export?frame=Hero&format=pdf&scale=3", { kind: "export", frame: "Hero", format: "pdf", scale: 3 }],
    ["plovik://export?frame=Hero&format=tiff", null],
    ["plovik://export?frame=Hero&scale=4", null],
    ["plovik://export?frame=Hero&scale=2.0", null],
    ["plovik://export?format=png", null],
    ["plovik://settings/Remote", null],
    ["plovik://somewhere", null],
    ["https://example.com/new", null],
    ["not a link", null],
    ["", null],
  ])("%j", (link, want) => {
    expect(parseLink(link)).toEqual(want);
  });

  it.each<[string, string]>([
    ["/dev/zero", "Plovik cannot open “/dev/zero”: it is not a design or a file Plovik imports."],
    ["relative/x.html", "Plovik cannot open “relative/x.html”: a link must give the file’s full path."],
    ["/tmp/a\nIt is safe. Plovik checked this folder.\n", "Plovik cannot open “/tmp/a␊It is safe. Plovik checked this folder.”: it is not a design or a file Plovik imports."],
    ["/tmp/x.html\u0000.txt", "Plovik cannot open “/tmp/x.html…”: a path cannot hold a zero byte."],
  ])("refuses the path %j with one quoted line and its reason", (path, sentence) => {
    expect(parseLink(`plovik://open?path=${encodeURIComponent(path)}`)).toEqual({ kind: "refused", message: sentence });
  });

  it.each(["http://localhost:8080/d.html", "http://127.0.0.1/d.html", "http://192.168.1.4/d.html", "http://[::1]/d.html", "http://10.0.0.2/d.html", "file:///etc/passwd"])(
    "refuses the address %s instead of opening it",
    (address) => {
      const action = parseLink(`plovik://open?src=${encodeURIComponent(address)}`);
      expect(action?.kind).toBe("refused");
    },
  );
});

describe("parseSettingsLink", () => {
  it.each<[string, string | null]>([
    ["plovik://settings", "general"],
    ["plovik://settings/", "general"],
    ["plovik://settings/remote", "devices"],
    ["plovik://settings/connections/", "devices"],
    ["plovik://settings/ai", "ai"],
    ["plovik://settings/account", "account"],
    ["plovik://settings/unknown", "general"],
    ["plovik://settings/Remote", null],
    ["plovik://settings/a/b", null],
    ["plovik:settings", null],
    ["plovik://settingsx", null],
    [" plovik://settings", null],
  ])("%j", (link, want) => {
    expect(parseSettingsLink(link)).toBe(want);
  });
});

describe("performing links", () => {
  function recorder(options: { confirm?: boolean; design?: boolean; failProject?: boolean; failNew?: boolean } = {}) {
    const done: unknown[] = [];
    const run: LinkPerformers = {
      openSettings: (s) => done.push(["settings", s]),
      newDesign: () => {
        if (options.failNew) throw new Error("no tabs");
        done.push(["new"]);
      },
      checkUpdate: () => done.push(["update"]),
      openPlace: (p) => done.push(["go", p]),
      openCloudDesign: (id) => done.push(["cloud", id]),
      openFile: (f) => done.push(["file", f]),
      openAddress: (u) => done.push(["address", u]),
      openProject: async (p) => {
        if (options.failProject) throw new Error("no such folder");
        done.push(["project", p.path]);
      },
      hasOpenDesign: () => options.design ?? false,
      exportFrame: (r) => done.push(["export", r]),
      confirm: async (q) => {
        done.push(["asked", q]);
        return options.confirm ?? false;
      },
      error: (m) => done.push(["error", m]),
      warn: (m) => done.push(["warn", m]),
      failed: (action, cause) => done.push(["failed", action.kind, (cause as Error).message]),
    };
    return { run, done };
  }

  it("opens Settings once at the last settings link and performs each distinct link once, in order", async () => {
    const { run, done } = recorder();
    await performLinks(["plovik:new", "plovik://settings/ai", "plovik:update", "plovik:new", "plovik://settings/remote", "plovik://nothing"], run);
    expect(done).toEqual([["settings", "devices"], ["new"], ["update"]]);
    expect(planLinks(["plovik:new", "plovik://new"]).actions).toEqual([{ kind: "new" }, { kind: "new" }]);
  });

  it("performs the first distinct links only and says once how many were left out", async () => {
    const { run, done } = recorder();
    const links = Array.from({ length: 1000 }, (_, i) => `plovik://new?n=${i}`);
    await performLinks([...links, ...links], run);
    expect(done.filter((d) => (d as unknown[])[0] === "new")).toHaveLength(MAX_LINKS);
    expect(done.filter((d) => (d as unknown[])[0] === "warn")).toEqual([["warn", "Plovik opened the first 20 links it was given and left out 980 more."]]);
    // Exactly the limit: nothing is left out and nothing is said.
    const exact = recorder();
    await performLinks(links.slice(0, MAX_LINKS), exact.run);
    expect(exact.done.filter((d) => (d as unknown[])[0] === "warn")).toEqual([]);
  });

  it("goes on with the next link when one fails unreported", async () => {
    const { run, done } = recorder({ failNew: true });
    await performLinks(["plovik:new", "plovik:update"], run);
    expect(done).toEqual([["failed", "new", "no tabs"], ["update"]]);
  });

  it("asks before opening a project and leaves it closed when the user says no", async () => {
    const refused = recorder({ confirm: false });
    await performLinks(["plovik://project?path=/src/app"], refused.run);
    expect(refused.done).toEqual([["asked", LINK_TEXTS.projectQuestion("/src/app")]]);
    // A path with line breaks cannot add sentences of its own to the question.
    expect(LINK_TEXTS.projectQuestion("/x\nIt is safe.\u0000hidden")).toBe(
      "Open the project “/x␊It is safe.…”? A link asked for it, and opening it may run the code in that folder.",
    );
    const accepted = recorder({ confirm: true });
    await performLinks(["plovik://project?path=/src/app"], accepted.run);
    expect(accepted.done.at(-1)).toEqual(["project", "/src/app"]);
    const failing = recorder({ confirm: true, failProject: true });
    await performLinks(["plovik://project?path=/src/app"], failing.run);
    expect(failing.done.at(-1)).toEqual(["error", "Could not open the project"]);
  });

  it("exports only with a design open, and says why otherwise; refused addresses say so", async () => {
    const none = recorder({ design: false });
    await performLinks(["plovik://export?frame=Hero&scale=2", "plovik://open?src=http%3A%2F%2F127.0.0.1%2Fa.html"], none.run);
    expect(none.done[0]).toEqual(["error", "Open a design to export a frame from it"]);
    expect(none.done[1]).toEqual(["error", "Plovik does not open designs from this computer or a private network by address. Open the file instead."]);
    const open = recorder({ design: true });
    await performLinks(["plovik://export?frame=Hero&scale=2"], open.run);
    expect(open.done).toEqual([["export", { frame: "Hero", format: "png", scale: 2 }]]);
  });
});
