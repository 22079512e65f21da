// Pasted layers pass the renderers' safety rule before they reach the document: an element
// that may not be rendered is left out with everything inside it, an attribute that may not
// be rendered is dropped, and each is logged so the loss can be traced.

import type { AttrValue, Node, NodeId } from "../../document/model";
import { hasChildren } from "../../document/model";
import { isAttributeRendered, isElementRendered } from "../../document/safety";
import { subtreeNodes } from "../../document/walk";
import { createLogger } from "../../shell/log";

const log = createLogger("EditorClipboard");

// A value bound to a prop is known only where the layer renders, and is checked there; here only its name counts.
const checkedValue = (value: AttrValue): unknown =>
  value.kind === "literal" ? value.value : value.kind === "style" ? Object.fromEntries(value.entries) : "#";

/** The nodes of the subtree at `rootId` that may be rendered, root first; nothing when the root itself is blocked. */
export function renderableNodes(nodes: readonly Node[], rootId: NodeId): Node[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const blocked = new Set<NodeId>();
  const kept = new Map<NodeId, Node>();
  for (const node of subtreeNodes(byId, rootId)) {
    if (node.kind !== "element") {
      kept.set(node.id, node);
      continue;
    }
    const attrs = node.attrs.map((a) => [a.name, checkedValue(a.value)] as const);
    if (!isElementRendered(node.tag, attrs)) {
      blocked.add(node.id);
      log.warn(`Left out a pasted <${node.tag}> element`);
      continue;
    }
    const safe = node.attrs.filter((a) => {
      const ok = isAttributeRendered(a.name, checkedValue(a.value));
      if (!ok) log.warn(`Left out the attribute ${a.name} of a pasted <${node.tag}> element`);
      return ok;
    });
    kept.set(node.id, safe.length === node.attrs.length ? node : { ...node, attrs: safe });
  }
  if (blocked.has(rootId)) return [];
  // What sits inside a blocked element goes with it; parents forget the ids they lost.
  const reachable = subtreeNodes({ get: (id) => (blocked.has(id) ? undefined : kept.get(id)) }, rootId);
  return reachable.map((node) => {
    let out = node;
    if (hasChildren(out) && out.childIds.some((id) => blocked.has(id))) out = { ...out, childIds: out.childIds.filter((id) => !blocked.has(id)) };
    if (out.kind === "instance" && out.props.some((p) => p.value.kind === "node" && blocked.has(p.value.id))) {
      out = { ...out, props: out.props.filter((p) => p.value.kind !== "node" || !blocked.has(p.value.id)) };
    }
    return out;
  });
}
