import { describe, expect, it } from "vitest";
import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage/providers";
import { recentEntries } from "./recent-palette";

const LIST: unknown[] = [
  { path: "/home/ada/designs/Shop.html", name: "Shop.html", openedAt: "2026-12-01T10:00:00Z" },
  { id: "storage:plovik-cloud:d1", kind: "storage", providerId: CLOUD_PROVIDER, documentId: "d1", name: "Landing", updatedAt: "2026-12-01T09:00:00Z" },
  { providerId: MAC_PROVIDER, documentId: "m1", name: "On a Mac" },
  { id: "local:/tmp/a.html", kind: "local", path: "/tmp/a.html", name: "a.html" },
  { path: "/home/ada/designs/Shop.html", name: "Shop again" },
  { name: "no place" },
  "text",
  null,
  { providerId: CLOUD_PROVIDER, documentId: "", name: "empty id" },
];

describe("recent designs in the palette", () => {
  it("inside the host: local files with detail Local and cloud designs with On Plovik; other stores and shapes left out", () => {
    const opened: string[] = [];
    const entries = recentEntries(LIST, true, { file: (p) => opened.push(`file ${p}`), cloud: (id) => opened.push(`cloud ${id}`) });
    expect(entries.map((e) => [e.id, e.label, e.detail])).toEqual([
      ["recent:local:/home/ada/designs/Shop.html", "Shop.html", "Local"],
      ["recent:storage:plovik-cloud:d1", "Landing", "On Plovik"],
      ["recent:local:/tmp/a.html", "a.html", "Local"],
    ]);
    entries.forEach((e) => e.run());
    expect(opened).toEqual(["file /home/ada/designs/Shop.html", "cloud d1", "file /tmp/a.html"]);
  });

  it("in a browser lists only the cloud designs", () => {
    const entries = recentEntries(LIST, false, { file: () => undefined, cloud: () => undefined });
    expect(entries.map((e) => e.label)).toEqual(["Landing"]);
  });
});
