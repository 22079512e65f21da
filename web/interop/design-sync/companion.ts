// The companion's design-sync calls: list the app's open files, pull a frame, hash it, push one.
// File and node go as one argument each ("--file=…"), so a name that starts with "-" is never read
// as an option.

import { runSidecar, sidecarError, type SidecarOptions, type SidecarResult } from "../../shell/bridge";
import { SYNC_APP_NAMES, type SyncApp } from "./link";
import type { Pull } from "./screens";

export type SidecarRunner = (args: string[], signal?: AbortSignal, options?: SidecarOptions) => Promise<SidecarResult>;

export interface SyncFile {
  id: string;
  name: string;
  frames: Array<{ id: string; name: string }>;
}

export const COMPANION_TEXTS = {
  noAnswer: (app: string) => `${app} did not answer`,
  notJson: (app: string) => `${app} gave no answer`,
  noFiles: (app: string) => `${app} gave no files`,
  noFrame: (app: string) => `${app} gave no frame`,
  noHash: (app: string) => `${app} gave no hash`,
  notTaken: (app: string) => `${app} did not take the frame`,
} as const;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

async function call(run: SidecarRunner, app: SyncApp, args: string[], signal?: AbortSignal, input?: string): Promise<Record<string, unknown>> {
  const name = SYNC_APP_NAMES[app];
  const result = await run(["design-sync", ...args], signal, input === undefined ? {} : { input });
  if (result.code !== 0) throw sidecarError(result, COMPANION_TEXTS.noAnswer(name));
  let answer: unknown;
  try {
    answer = JSON.parse(result.stdout);
  } catch {
    throw new Error(COMPANION_TEXTS.notJson(name));
  }
  if (!isObject(answer)) throw new Error(COMPANION_TEXTS.notJson(name));
  return answer;
}

const frameArgs = (app: SyncApp, file: string, node: string) => ["--app", app, `--file=${file}`, `--node=${node}`];

export function createCompanion(run: SidecarRunner = runSidecar) {
  return {
    async list(app: SyncApp, signal?: AbortSignal): Promise<SyncFile[]> {
      const answer = await call(run, app, ["list", "--app", app], signal);
      if (!Array.isArray(answer.files)) throw new Error(COMPANION_TEXTS.noFiles(SYNC_APP_NAMES[app]));
      return answer.files.filter(isObject).map((f) => ({
        id: String(f.id ?? ""),
        name: typeof f.name === "string" ? f.name : String(f.id ?? ""),
        frames: (Array.isArray(f.frames) ? f.frames : []).filter(isObject).map((fr) => ({ id: String(fr.id ?? ""), name: typeof fr.name === "string" ? fr.name : String(fr.id ?? "") })).filter((fr) => fr.id !== ""),
      })).filter((f) => f.id !== "");
    },
    async pull(app: SyncApp, file: string, node: string, signal?: AbortSignal): Promise<Pull> {
      const answer = await call(run, app, ["pull", ...frameArgs(app, file, node)], signal);
      const kind = answer.kind;
      const body = kind === "tsx" ? answer.tsx : kind === "pen" ? answer.pen : undefined;
      if ((kind !== "tsx" && kind !== "pen") || typeof body !== "string" || typeof answer.remote !== "string") throw new Error(COMPANION_TEXTS.noFrame(SYNC_APP_NAMES[app]));
      const size = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : undefined);
      return { kind, remote: answer.remote, name: typeof answer.name === "string" ? answer.name : "", [kind]: body, width: size(answer.width), height: size(answer.height) };
    },
    async hash(app: SyncApp, file: string, node: string, signal?: AbortSignal): Promise<string> {
      const answer = await call(run, app, ["hash", ...frameArgs(app, file, node)], signal);
      if (typeof answer.remote !== "string") throw new Error(COMPANION_TEXTS.noHash(SYNC_APP_NAMES[app]));
      return answer.remote;
    },
    async push(app: SyncApp, file: string, node: string, payload: unknown, signal?: AbortSignal): Promise<{ node: string; remote: string }> {
      const text = JSON.stringify(payload);
      const bytes = new TextEncoder().encode(text).length;
      const answer = await call(run, app, ["push", ...frameArgs(app, file, node), "--bytes", String(bytes)], signal, text);
      if (typeof answer.node !== "string" || answer.node === "" || typeof answer.remote !== "string") throw new Error(COMPANION_TEXTS.notTaken(SYNC_APP_NAMES[app]));
      return { node: answer.node, remote: answer.remote };
    },
  };
}

export type Companion = ReturnType<typeof createCompanion>;
