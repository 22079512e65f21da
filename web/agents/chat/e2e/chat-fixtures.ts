// A small design with named layers and an empty chat state, for the chat panel's tests and benchmark.

import type { DesignDocument } from "../../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import type { ChatState } from "../../sessions/types";

const named = (id: string, parent: string | null, name: string, children: string[] = []) => ({
  ...el(id, "Home", parent, children),
  attrs: [{ name: "data-name", value: { kind: "literal" as const, value: name } }],
});

export function chatDesign(): DesignDocument {
  return makeDoc(
    [comp("Home", "root")],
    [named("root", null, "Page", ["hero", "cta"]), named("hero", "root", "Hero", ["title"]), text("title", "Home", "hero", "Welcome"), named("cta", "root", "Hero button")],
    [page("p1", [item("i1", "Home", 0, 0, { name: "Home" })])],
  );
}

export function emptyChatState(): ChatState {
  return {
    transcript: { messages: [], tools: {}, nextId: 1, turnStartedAt: null, ratings: {} },
    status: "idle",
    permissions: [],
    acpSessionId: null,
    queued: [],
    traced: false,
  };
}
