// Option rounds: components whose root marks a set of design options to choose from.

import type { DesignDocument, ElementNode, Literal, Node, NodeId } from "./model";
import { subtreeNodes } from "./walk";

function literalAttr(node: ElementNode, name: string): Literal | undefined {
  const attr = node.attrs.find((a) => a.name === name);
  return attr?.value.kind === "literal" ? attr.value.value : undefined;
}

/** The elements of a subtree that carry a literal attribute of that name, in pre-order. */
export function elementsWithAttr(doc: DesignDocument, rootId: NodeId, name: string): ElementNode[] {
  return subtreeNodes(doc.nodes, rootId).filter(
    (n): n is ElementNode => n.kind === "element" && literalAttr(n, name) !== undefined,
  );
}

/** The root element of a component when it is a round (it has `data-pv-round`). */
export function roundRoot(doc: DesignDocument, component: string): ElementNode | undefined {
  const rootId = doc.components.get(component)?.rootId;
  const root = rootId ? doc.nodes.get(rootId) : undefined;
  if (root?.kind !== "element" || literalAttr(root, "data-pv-round") === undefined) return undefined;
  return root;
}

export interface RoundOption {
  number: number;
  component: string;
}

export interface Round {
  /** The canvas item that draws the round. */
  id: string;
  round: string;
  name: string;
  screen: string;
  prompt: string;
  status: "accepted" | "open";
  accepted?: number;
  options: RoundOption[];
}

function textOf(doc: DesignDocument, node: Node): string {
  const texts = subtreeNodes(doc.nodes, node.id)
    .filter((n) => n.kind === "text")
    .map((n) => (n.kind === "text" ? n.value : ""));
  return texts.join(" ").replace(/\s+/g, " ").trim();
}

/** Every canvas item that draws a round, with its prompt, status and options. */
export function readRounds(doc: DesignDocument): Round[] {
  const rounds: Round[] = [];
  for (const page of doc.pages) {
    for (const item of page.items) {
      const root = roundRoot(doc, item.component);
      if (!root) continue;
      const named = literalAttr(root, "data-pv-round");
      const screen = literalAttr(root, "data-pv-for");
      const promptEl = elementsWithAttr(doc, root.id, "data-pv-prompt")[0];
      const acceptedValue = Number(literalAttr(root, "data-pv-accepted"));
      const options: RoundOption[] = [];
      for (const el of elementsWithAttr(doc, root.id, "data-pv-option")) {
        const inner = subtreeNodes(doc.nodes, el.id).find((n) => n.kind === "instance");
        if (inner?.kind !== "instance") continue;
        options.push({ number: Number(literalAttr(el, "data-pv-option")), component: inner.of });
      }
      const round: Round = {
        id: item.id,
        round: item.component,
        name: typeof named === "string" && named !== "" ? named : item.component,
        screen: typeof screen === "string" ? screen : "",
        prompt: promptEl ? textOf(doc, promptEl) : "",
        status: literalAttr(root, "data-pv-status") === "accepted" ? "accepted" : "open",
        options,
      };
      if (acceptedValue > 0) round.accepted = acceptedValue;
      rounds.push(round);
    }
  }
  return rounds;
}
