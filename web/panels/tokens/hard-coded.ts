// "Find Hard-Coded Values": the design API's token audit over the current page, its findings
// read leniently into the list the Tokens panel shows for the session, and applying them.

import { createStore } from "zustand/vanilla";
import { toasts } from "../../shell/kit/toasts";
import { notAvailable, service } from "../../shell/services";
import type { TabContext } from "../../session/design/context";

export interface HardCodedValue {
  value: string;
  token: string | null;
  isNew: boolean;
  uses: number;
  layers: string[];
  example: { from: string; to: string } | null;
}

export interface HardCodedState {
  /** The session the list belongs to; another session's list is not shown. */
  session: unknown;
  values: HardCodedValue[] | null;
  busy: boolean;
}

export const HARD_CODED_TEXTS = {
  title: "Hard-coded values",
  close: "Close the list",
  to: "to",
  isNew: (token: string) => `${token} (new)`,
  tailwind: "Tailwind default",
  uses: (uses: number, layers: number) => `${uses} uses in ${layers} ${layers === 1 ? "layer" : "layers"}`,
  empty: "No value is written two times or more without a token.",
  apply: "Use Tokens",
  applied: (n: number) => `Put ${n} ${n === 1 ? "value" : "values"} on tokens`,
  failed: (message: string) => `Could not check the values: ${message}`,
  label: "Use tokens",
} as const;
const T = HARD_CODED_TEXTS;

export const hardCoded = createStore<HardCodedState>(() => ({ session: null, values: null, busy: false }));

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The audit's answer as rows: entries without a string value are dropped, uses default to the layer count. */
export function readFindings(answer: unknown): HardCodedValue[] {
  if (!Array.isArray(answer)) return [];
  const out: HardCodedValue[] = [];
  for (const entry of answer) {
    if (!isRecord(entry) || typeof entry.value !== "string") continue;
    const layers = Array.isArray(entry.layers) ? [...new Set(entry.layers.filter((l): l is string => typeof l === "string"))] : [];
    const rewrite = Array.isArray(entry.rewrites) ? entry.rewrites.find((r) => isRecord(r) && typeof r.from === "string" && typeof r.to === "string") : undefined;
    out.push({
      value: entry.value,
      token: typeof entry.token === "string" ? entry.token : null,
      isNew: entry.new === true,
      uses: typeof entry.uses === "number" && Number.isFinite(entry.uses) ? entry.uses : layers.length,
      layers,
      example: isRecord(rewrite) ? { from: rewrite.from as string, to: rewrite.to as string } : null,
    });
  }
  return out;
}

/** What a row says the value becomes: the token, a new token, the example's replacement or the Tailwind default. */
export function findingTarget(value: HardCodedValue): string {
  if (value.token !== null) return value.isNew ? T.isNew(value.token) : value.token;
  if (value.example) return value.example.to;
  return T.tailwind;
}

const firstLine = (error: unknown) => (error instanceof Error ? error.message : String(error)).split("\n")[0];

async function audit(ctx: TabContext, applying: boolean): Promise<{ changed: boolean; value?: unknown } | null> {
  const run = service("runDesignSnippet");
  if (!run) {
    notAvailable(applying ? T.apply : "Find Hard-Coded Values");
    return null;
  }
  hardCoded.setState({ busy: true });
  try {
    return await run(ctx, T.label, applying ? 'return await AuditTokens({"apply":true})' : "return await AuditTokens()");
  } catch (error) {
    toasts.error(T.failed(firstLine(error)));
    return null;
  } finally {
    hardCoded.setState({ busy: false });
  }
}

/** Runs the check and keeps its list for the tab's session. */
export async function findHardCodedValues(ctx: TabContext): Promise<void> {
  if (hardCoded.getState().busy) return;
  const answer = await audit(ctx, false);
  if (answer) hardCoded.setState({ session: ctx.session, values: readFindings(answer.value) });
}

/** Puts the listed values on tokens and clears the list. */
export async function useTokens(ctx: TabContext): Promise<void> {
  if (hardCoded.getState().busy) return;
  const answer = await audit(ctx, true);
  if (!answer) return;
  toasts.info(T.applied(readFindings(answer.value).length));
  closeHardCoded();
}

export function closeHardCoded(): void {
  hardCoded.setState({ session: null, values: null });
}
