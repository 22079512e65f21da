// The demo's backend: every request to the backend, its sign-in service and the mock file host is
// answered in the page from the demo content; requests elsewhere go out unchanged.

import { createLogger } from "../log";
import {
  before, DEMO_DESIGNS, DEMO_FOLDERS, DEMO_MACS, DEMO_NOW, DEMO_SESSION, DEMO_TEMPLATES, DEMO_TOKEN, DEMO_USER, LOCKED_DESIGN, MOCK_FILE_HOST, OTHER_ACCOUNT_DESIGN,
} from "./content";

const log = createLogger("Mock");

export const DEMO_ORIGINS = {
  backend: new URL((import.meta.env.VITE_PLOVIK_BACKEND_URL as string | undefined) ?? "https://api.plovik.com").origin,
  auth: new URL((import.meta.env.VITE_PLOVIK_AUTH_URL as string | undefined) ?? "https://auth.plovik.com").origin,
  files: new URL(MOCK_FILE_HOST).origin,
};

const designRecord = (d: (typeof DEMO_DESIGNS)[number]) => ({ ...d, url: `${MOCK_FILE_HOST}/designs/${d.fileId}.html` });
const arg = (args: unknown, key: string): unknown => (args && typeof args === "object" ? (args as Record<string, unknown>)[key] : undefined);
const upload = () => `${MOCK_FILE_HOST}/upload`;
const agentSessions: Array<{ id: string; prompt: string; startedAt: number }> = [{ id: "session-1", prompt: "Make the hero calmer", startedAt: before({ hours: 2 }) }];

/** The canned answer of each backend function ("module:function"); any other answers null. */
export const CANNED_BACKEND: Readonly<Record<string, (args: unknown) => unknown>> = Object.freeze({
  "auth:providers": () => ({ google: true, apple: true, appleWeb: true, demo: false }),
  "onboarding:status": () => ({ done: true }),
  "releases:current": () => null,
  "files:list": () => ({ page: DEMO_DESIGNS.map(designRecord), isDone: true, continueCursor: null }),
  "files:get": (args) => {
    const found = DEMO_DESIGNS.find((d) => d.fileId === arg(args, "fileId"));
    return found ? designRecord(found) : null;
  },
  "files:access": (args) => {
    const id = arg(args, "fileId");
    if (DEMO_DESIGNS.some((d) => d.fileId === id)) return "mine";
    return id === LOCKED_DESIGN ? "sign-in" : id === OTHER_ACCOUNT_DESIGN ? "other" : "missing";
  },
  "files:storageStats": () => ({ designs: DEMO_DESIGNS.length, designBytes: DEMO_DESIGNS.length * 48_000, assets: 14, assetBytes: 14 * 3_276_800 }),
  "files:generateUploadUrl": upload,
  "assets:generateUploadUrl": upload,
  "imaging:generateUploadUrl": upload,
  "renderJobs:generateUploadUrl": upload,
  "templates:list": () => DEMO_TEMPLATES,
  "share:status": (args) => ({ shared: true, url: `https://app.plovik.com/s/${String(arg(args, "fileId") ?? "mock-landing")}` }),
  "fileVersions:list": () => null,
  "launches:get": () => null,
  "comments:list": () => [],
  "errors:recent": () => [],
  "devices:list": () => DEMO_MACS,
  "devices:createPairing": () => ({ code: "482913", expiresAt: DEMO_NOW + 600_000 }),
  "devices:register": () => ({ device: DEMO_MACS[0] }),
  "deviceFiles:list": (args) => DEMO_FOLDERS.find((f) => f.id === arg(args, "folderId"))?.files ?? [],
  "deviceFiles:read": () => ({ path: "Harbour.html", templateId: "landing-page" }),
  "deviceFiles:write": () => ({ ok: true, writtenAt: DEMO_NOW }),
  "simulator:listDevices": () => [{ id: "sim-1", name: "iPhone 16", state: "Booted" }],
  "imaging:status": () => ({ online: true }),
  "agentSessions:recent": () => agentSessions,
  "agentSessions:start": (args) => {
    const session = { id: `session-${agentSessions.length + 1}`, prompt: String(arg(args, "prompt") ?? ""), startedAt: DEMO_NOW };
    agentSessions.push(session);
    return session;
  },
  "agentSessions:events": (args) => {
    const session = agentSessions.find((s) => s.id === arg(args, "sessionId"));
    const after = Number(arg(args, "after") ?? -1);
    const events = session ? [{ seq: 0, kind: "text", text: `Working on: ${session.prompt}` }, { seq: 1, kind: "done" }] : [];
    return events.filter((e) => e.seq > after);
  },
  "agentSessions:quota": () => ({ used: 3, limit: 20 }),
  "projectSessions:list": (args) => (arg(args, "deviceId") === "mac-studio" ? [{ id: "harbour", name: "harbour", folder: "/Users/mira/code/harbour" }] : []),
  "projectSessions:open": () => ({ id: "project-session-1", open: true }),
  "oauth:listGrants": () => [{ id: "grant-1", app: "Claude", grantedAt: before({ days: 20 }) }],
  "apiKeys:listApiKeys": () => [{ id: "key-1", name: "CI", createdAt: before({ days: 30 }) }],
  "apiKeys:createApiKey": () => ({ id: "key-2", name: "New key", key: "demo-key" }),
  "partners:dashboard": () => ({ link: "https://plovik.com/r/mira", referrals: 4, payouts: [] }),
  "partners:claim": () => ({ ok: true }),
  "chatFlags:list": () => [{ id: "flag-1", reason: "Wrong colours", flaggedAt: before({ days: 2 }) }],
  "chatFlags:get": () => ({ id: "flag-1", reason: "Wrong colours", transcript: [{ role: "user", text: "Make it blue" }, { role: "agent", text: "Done." }] }),
  "chatFlags:flag": () => "flag-2",
  "account:adoptGuest": () => DEMO_USER.id,
  "onboarding:finish": () => null,
});

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status, headers: { "content-type": "application/json" } });

export type DesignPage = (templateId: string, name: string) => string | Promise<string>;

/** A fetch that answers the demo's origins and passes everything else to `real`. */
export function demoFetch(real: typeof fetch, designPage: DesignPage): typeof fetch {
  const pages = new Map<string, Promise<string>>();
  return async (input, init) => {
    const request = new Request(input, init);
    const url = new URL(request.url);
    if (url.origin === DEMO_ORIGINS.backend) {
      if (url.pathname === "/api/query_ts") return json({ ts: String(DEMO_NOW) });
      let body: unknown = null;
      try {
        body = JSON.parse(await request.text());
      } catch {
        body = null;
      }
      const path = arg(body, "path");
      if (typeof path !== "string") return json(null, 400);
      const args = arg(body, "args");
      const first = Array.isArray(args) ? args[0] : args;
      const answer = Object.hasOwn(CANNED_BACKEND, path) ? CANNED_BACKEND[path](first) : null;
      return json({ status: "success", value: answer ?? null, logLines: [] });
    }
    if (url.origin === DEMO_ORIGINS.auth) {
      if (url.pathname.endsWith("/get-session")) return json(DEMO_SESSION);
      if (url.pathname.endsWith("/convex/token")) return json({ token: DEMO_TOKEN });
      return json({});
    }
    if (url.origin === DEMO_ORIGINS.files) {
      if (url.pathname === "/upload") return json({ storageId: "demo-storage" });
      const design = /^\/designs\/([A-Za-z0-9_-]+)\.html$/.exec(url.pathname);
      const found = design ? DEMO_DESIGNS.find((d) => d.fileId === design[1]) : undefined;
      if (!found) return json(null, 404);
      let page = pages.get(found.fileId);
      if (!page) {
        page = Promise.resolve().then(() => designPage(found.templateId, found.name));
        pages.set(found.fileId, page);
      }
      try {
        return new Response(await page, { status: 200, headers: { "content-type": "text/html" } });
      } catch (error) {
        pages.delete(found.fileId);
        log.warn("Could not make a mock design file", error);
        return json(null, 500);
      }
    }
    return real(input, init);
  };
}

/** The sentence for a demo design whose template the catalogue does not have. */
export function noTemplate(id: string): Error {
  return new Error(`There is no template "${id}".`);
}
