// The ids the last changes touched, for ranking: what was just made or changed is likely what an
// agent asks about next.

import type { Operation } from "../../document/model";

export const MAX_RECENT_IDS = 50;

/** The id an operation touched: an insert's first node, a patched or moved node, a canvas item, a component's name. */
function touched(op: Operation): string | null {
  switch (op.op) {
    case "insert":
      return op.nodes[0]?.id ?? null;
    case "patch":
    case "move":
      return op.id;
    case "item":
      return op.set?.id ?? null;
    case "component":
      return op.name;
    default:
      return null;
  }
}

/** The ids that the operations (oldest first) touched, newest first, each once, at most 50. */
export function recentIdsFromOps(ops: readonly Operation[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (let i = ops.length - 1; i >= 0 && out.length < MAX_RECENT_IDS; i--) {
    const id = touched(ops[i]);
    if (id === null || seen.has(id)) continue;
    seen.add(id);
    out.push(id);
  }
  return out;
}
