import { afterEach, describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { HOME_TAB, tabStore, type Tab } from "../../shell/tabs";
import { activityOf, followHandoff, type Activity } from "./handoff";
import type { TabRecord } from "./store";

afterEach(() => tabStore.setState({ tabs: [HOME_TAB], activeId: HOME_TAB.id }));

function design(id: string, base: Record<string, unknown>, fileId: string | null = null) {
  const status = createStore(() => ({ name: id, dirty: false }));
  return { id, kind: "design", fileId, session: { base, status, store: { document: () => ({ head: { title: id } }) } } } as unknown as TabRecord & Tab;
}

describe("Handoff", () => {
  it("only a design kept in the cloud has an activity, at the web app's address of its file", () => {
    expect(activityOf(design("cloud", { saved: true, storage: { providerId: "plovik-cloud", documentId: "f1" } }), "https://app.example/")?.url).toBe("https://app.example/f/f1");
    expect(activityOf(design("opened", {}, "f2"), "https://app.example")?.url).toBe("https://app.example/f/f2");
    expect(activityOf(design("file", { path: "/d/x.html" }))).toBeNull();
    expect(activityOf(design("unsaved", { saved: false, storage: { providerId: "plovik-cloud", documentId: "f3" } }))).toBeNull();
    expect(activityOf(HOME_TAB as TabRecord)).toBeNull();
  });

  it("switching to a cloud design advertises it, switching back removes it, and the same activity is not sent twice", () => {
    const sent: Array<Activity | null> = [];
    const cloud = design("cloud", {}, "f1");
    const file = design("file", { path: "/d/x.html" });
    tabStore.setState({ tabs: [HOME_TAB, cloud, file], activeId: HOME_TAB.id });
    const stop = followHandoff(async (a) => void sent.push(a));
    tabStore.setState({ activeId: "cloud" });
    (cloud as unknown as { session: { status: { setState(s: object): void } } }).session.status.setState({ dirty: true });
    tabStore.setState({ activeId: "file" });
    tabStore.setState({ activeId: HOME_TAB.id });
    stop();
    expect(sent.map((a) => a?.url ?? null)).toEqual([null, expect.stringMatching(/\/f\/f1$/), null]);
  });
});
