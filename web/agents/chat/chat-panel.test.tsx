// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import type { ElementNode } from "../../document/model";
import { createTabContext } from "../../session/design/context";
import { createSession, type DesignSession } from "../../session/design/session";
import { runMenuAction } from "../../shell/menus/actions";
import { resetQuitForTests } from "../../shell/quit";
import { heroDoc } from "../sessions/design.testing";
import { fakeAgent } from "../sessions/fake-connection.testing";
import { askChat, chatFor, pendingQuestions, restartChat } from "../sessions/registry";
import { mayAsk } from "./ask-box";
import ChatPanel from "./chat-panel";

const sessions: DesignSession[] = [];
afterEach(() => {
  cleanup();
  for (const s of sessions.splice(0)) s.dispose();
  resetQuitForTests();
});

const heroId = (session: DesignSession) =>
  [...session.store.document().nodes.values()].find((n): n is ElementNode => n.kind === "element" && n.attrs.some((a) => a.value.kind === "literal" && a.value.value === "Hero"))!.id;

describe("the chat panel of a design tab", () => {
  it("sends the ask box's question once, with the layers mentioned and their context", async () => {
    const session = createSession({ doc: heroDoc(), storage: null });
    sessions.push(session);
    const ctx = createTabContext(session);
    const fake = fakeAgent({ midTurn: true });
    await restartChat(chatFor(session), fake.factory);
    render(<ChatPanel ctx={ctx} />);
    const id = heroId(session);
    await act(async () => askChat(session, { text: "make it taller", ids: [id] }));
    await act(async () => {});
    expect(fake.sent).toHaveLength(1);
    expect(fake.sent[0].text).toMatch(/@Hero make it taller\n\n<plovik-context>\n- mentioned "Hero" id "[^"]+"/);
    expect(fake.sent[0].effort).toBe("low");
    expect(pendingQuestions.getState()[session.id]).toBeUndefined();
  });

  it("offers the Ask button only with a selection, the select tool, and no gesture, text editing or preview", () => {
    const base: Parameters<typeof mayAsk>[0] = { selection: ["a"], gesture: false, editingText: null, readOnly: null, tool: "select", mode: "design" };
    const cases: Array<[Partial<Parameters<typeof mayAsk>[0]>, boolean]> = [
      [{}, true],
      [{ selection: [] }, false],
      [{ gesture: true }, false],
      [{ editingText: "t" }, false],
      [{ tool: "frame" }, false],
      [{ mode: "preview" }, false],
      [{ readOnly: { versionId: "v" } as never }, false],
    ];
    for (const [change, expected] of cases) expect([change, mayAsk({ ...base, ...change })]).toEqual([change, expected]);
    expect(runMenuAction("ask-claude")).toBe(false);
  });
});
