import * as Sentry from "@sentry/browser";
import { createStore } from "zustand/vanilla";
import { appVersion, hostPresent } from "./env";
import { isExpectedError, normaliseError } from "./errors";
import { fingerprintOf } from "./fingerprint";
import { defaultSink, setLogSink, type LogEntry } from "./log";
import { redact, redactValue } from "./redact";

export type ReportLevel = "fatal" | "error" | "warning" | "info" | "debug";

export interface ErrorReport {
  runtime: "desktop" | "app";
  version: string;
  level: ReportLevel;
  message: string;
  stack?: string;
  context?: Record<string, unknown>;
  fingerprint: string;
  count: number;
}

export interface ReportOptions {
  mechanism?: string;
  level?: ReportLevel;
  tags?: Record<string, string>;
  context?: Record<string, unknown>;
}

/** Where the queued reports go: the signed-in user's token, and the backend's `errors.report` call. */
export interface ReportBackend {
  token(): string | null | undefined;
  send(token: string, reports: ErrorReport[]): Promise<void>;
}

const MAX_QUEUE = 100;
const MESSAGE_LIMIT = 1000;
const STACK_LIMIT = 8000;
const CONTEXT_LIMIT = 4000;
export const FLUSH_DELAY_MS = 3000;
export const RESEND_DELAY_MS = 300_000;

let queue: ErrorReport[] = [];
const lastSent = new Map<string, number>();
let flushTimer: ReturnType<typeof setTimeout> | null = null;
let flushChain: Promise<void> = Promise.resolve();
let backend: ReportBackend | null = null;
let reported = new WeakSet<object>();
let crashReportingStarted = false;

export const outdatedBackend = createStore<{ open: boolean; dismissed: boolean }>(() => ({ open: false, dismissed: false }));

export function setReportBackend(next: ReportBackend | null): void {
  backend = next;
}

export function mergeReports(records: ErrorReport[]): ErrorReport[] {
  const byPrint = new Map<string, ErrorReport>();
  for (const record of records) {
    const first = byPrint.get(record.fingerprint);
    if (first) first.count += record.count;
    else byPrint.set(record.fingerprint, { ...record });
  }
  return [...byPrint.values()];
}

export function queuedReports(): readonly ErrorReport[] {
  return queue;
}

export function noteOutdatedBackend(error: unknown): boolean {
  const { message } = normaliseError(error);
  if (!message.includes("Could not find public function") && !message.includes("ArgumentValidationError")) return false;
  if (!outdatedBackend.getState().dismissed) outdatedBackend.setState({ open: true });
  return true;
}

export function dismissOutdatedBackend(): void {
  outdatedBackend.setState({ open: false, dismissed: true });
}

function buildContext(options: ReportOptions): Record<string, unknown> | undefined {
  const merged = { ...(options.tags ?? {}), ...(options.context ?? {}) };
  if (Object.keys(merged).length === 0) return undefined;
  const redacted = redactValue(merged) as Record<string, unknown>;
  let json: string;
  try {
    json = JSON.stringify(redacted);
  } catch {
    json = "";
  }
  if (json.length > CONTEXT_LIMIT || json === "") return { truncated: true, keys: Object.keys(merged) };
  return redacted;
}

export function buildReport(error: unknown, options: ReportOptions = {}): ErrorReport {
  const { name, message, stack } = normaliseError(error);
  const runtime = hostPresent ? "desktop" : "app";
  const redactedMessage = redact(message);
  const redactedStack = stack ? redact(stack) : undefined;
  const record: ErrorReport = {
    runtime,
    version: appVersion,
    level: options.level ?? "error",
    message: redact(`${name}: ${message}`).slice(0, MESSAGE_LIMIT),
    fingerprint: fingerprintOf(runtime, name, redactedMessage, redactedStack),
    count: 1,
  };
  if (redactedStack) record.stack = redactedStack.slice(0, STACK_LIMIT);
  const context = buildContext(options);
  if (context) record.context = context;
  return record;
}

function scheduleFlush(fingerprint: string): void {
  if (flushTimer !== null) return;
  const sentAt = lastSent.get(fingerprint);
  const delay = sentAt !== undefined && Date.now() - sentAt < RESEND_DELAY_MS ? RESEND_DELAY_MS : FLUSH_DELAY_MS;
  flushTimer = setTimeout(() => {
    flushTimer = null;
    void chainFlush();
  }, delay);
}

function keepLast(records: ErrorReport[]): ErrorReport[] {
  return records.length > MAX_QUEUE ? records.slice(records.length - MAX_QUEUE) : records;
}

async function flushOnce(): Promise<void> {
  if (queue.length === 0 || !backend) return;
  const token = backend.token();
  if (!token) return;
  const batch = mergeReports(queue);
  queue = [];
  try {
    await backend.send(token, batch);
    const now = Date.now();
    for (const record of batch) lastSent.set(record.fingerprint, now);
  } catch {
    queue = keepLast(mergeReports([...batch, ...queue]));
  }
}

function chainFlush(): Promise<void> {
  flushChain = flushChain.then(flushOnce, flushOnce);
  return flushChain;
}

/** Sends what is queued now; boot calls it when the page is hidden for good. */
export function flushErrorReports(): Promise<void> {
  if (flushTimer !== null) {
    clearTimeout(flushTimer);
    flushTimer = null;
  }
  return chainFlush();
}

/** Reports an unexpected failure once; answers the queued record, or nothing when it was skipped. */
export function reportError(error: unknown, options: ReportOptions = {}): ErrorReport | undefined {
  try {
    if (noteOutdatedBackend(error)) return undefined;
    if (isExpectedError(error)) return undefined;
    if (typeof error === "object" && error !== null) {
      if (reported.has(error)) return undefined;
      reported.add(error);
    }
  } catch {
    return undefined;
  }
  let record: ErrorReport | undefined;
  try {
    record = buildReport(error, options);
    queue = keepLast(mergeReports([...queue, record]));
    scheduleFlush(record.fingerprint);
    if (crashReportingStarted) captureInCrashReports(error, record, options);
  } catch {
    // Reporting never throws to its caller.
  }
  return record;
}

function captureInCrashReports(error: unknown, record: ErrorReport, options: ReportOptions): void {
  const mechanism = options.mechanism ?? "handled";
  Sentry.withScope((scope) => {
    scope.setLevel(record.level);
    scope.setTag("mechanism", mechanism);
    if (options.tags) scope.setTags(options.tags);
    scope.setFingerprint([record.fingerprint]);
    if (record.context) scope.setContext("plovik", record.context);
    if (error instanceof Error) {
      Sentry.captureException(error, { mechanism: { type: mechanism, handled: mechanism === "handled" } });
    } else {
      Sentry.captureMessage(record.message);
    }
  });
}

export function reportReactError(error: unknown, info?: { componentStack?: string | null }): void {
  const componentStack = info?.componentStack;
  reportError(error, { mechanism: "react", context: componentStack ? { componentStack: componentStack.slice(0, 2000) } : undefined });
}

type SentryEvent = Sentry.ErrorEvent;

/** Makes a crash-report event safe to leave the page. */
export function scrubEvent<T extends SentryEvent>(event: T): T {
  const out = redactValue(JSON.parse(JSON.stringify(event))) as T;
  if (out.user) {
    delete out.user.email;
    delete out.user.ip_address;
    delete out.user.username;
  }
  delete out.extra;
  if (out.contexts) delete out.contexts.state;
  if (out.request?.url) {
    const at = out.request.url.indexOf("?");
    if (at >= 0) out.request.url = out.request.url.slice(0, at);
  }
  return out;
}

export interface TracedRouter {
  state: { matches: Array<{ routeId: string; params: Record<string, string>; fullPath?: string }> };
  subscribe(event: "onResolved", fn: () => void): () => void;
}

/** The page's crash-report address; none in a build without one, and then nothing is sent. */
export const crashReportAddress: string = (import.meta.env.VITE_PLOVIK_SENTRY_DSN as string | undefined) ?? "";

function routeSpan(router: TracedRouter) {
  const match = router.state.matches[router.state.matches.length - 1];
  if (!match) return null;
  const attributes: Record<string, string> = { "sentry.source": "route", "url.template": match.fullPath ?? match.routeId };
  for (const [key, value] of Object.entries(match.params)) attributes[`url.path.parameter.${key}`] = value;
  return { name: match.routeId, attributes };
}

export function initErrorReporting(router: TracedRouter, address: string = crashReportAddress, transport?: Sentry.BrowserOptions["transport"]): boolean {
  if (!address || crashReportingStarted) return false;
  let forced = false;
  try {
    forced = new URL(address).searchParams.get("plovikSentry") === "1";
  } catch {
    return false;
  }
  if (typeof navigator !== "undefined" && navigator.webdriver && !forced) return false;
  Sentry.init({
    dsn: address,
    release: `plovik@${appVersion}`,
    environment: "production",
    integrations: (defaults) => [
      ...defaults.filter((integration) => integration.name !== "GlobalHandlers"),
      Sentry.browserTracingIntegration({ instrumentNavigation: false, instrumentPageLoad: false }),
    ],
    tracesSampleRate: 0.05,
    dataCollection: {
      userInfo: false,
      cookies: false,
      httpHeaders: false,
      httpBodies: [],
      urlQueryParams: false,
      graphQL: { document: false, variables: false },
      genAI: { inputs: false, outputs: false },
      mcp: { inputs: false, outputs: false },
      databaseQueryData: false,
      queues: false,
      stackFrameVariables: false,
    },
    initialScope: { tags: { runtime: hostPresent ? "desktop" : "web" } },
    beforeSend: (event) => scrubEvent(event),
    ...(transport ? { transport } : {}),
  });
  const client = Sentry.getClient();
  let first = true;
  router.subscribe("onResolved", () => {
    const span = routeSpan(router);
    if (!client || !span) return;
    if (first) Sentry.startBrowserTracingPageLoadSpan(client, span);
    else Sentry.startBrowserTracingNavigationSpan(client, span);
    first = false;
  });
  crashReportingStarted = true;
  return true;
}

export function setReportingUser(id: string | null | undefined): void {
  if (!crashReportingStarted) return;
  Sentry.setUser(id ? { id } : null);
}

export class ResourceLoadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ResourceLoadError";
  }
}

let globalHandlersInstalled = false;

function resourceAddress(element: Element): string | null | undefined {
  for (const attribute of ["src", "href", "data"]) {
    const value = element.getAttribute(attribute);
    if (value === null) continue;
    try {
      const url = new URL(value, location.href);
      return url.origin === location.origin ? url.href : undefined;
    } catch {
      return undefined;
    }
  }
  return null;
}

export function installGlobalErrorHandlers(): void {
  if (globalHandlersInstalled || typeof window === "undefined") return;
  globalHandlersInstalled = true;
  window.addEventListener(
    "error",
    (event: Event) => {
      const target = event.target;
      if (typeof Element !== "undefined" && target instanceof Element) {
        const address = resourceAddress(target);
        if (address === undefined) return;
        const error = new ResourceLoadError(`Resource failed to load: ${target.tagName.toLowerCase()} ${address ?? "(no url)"}`);
        reportError(error, { level: "warning", mechanism: "resource" });
        return;
      }
      const errorEvent = event as ErrorEvent;
      reportError(errorEvent.error ?? errorEvent.message, { mechanism: "onerror" });
    },
    true,
  );
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    reportError(event.reason, { mechanism: "onunhandledrejection" });
  });
}

/** The boot sink: the console, then breadcrumbs for warnings and reports for errors. */
export function logSinkEntry(entry: LogEntry): void {
  defaultSink(entry);
  if (entry.level === "warn") {
    if (crashReportingStarted) Sentry.addBreadcrumb({ category: entry.scope, level: "warning", message: entry.message });
  } else if (entry.level === "error") {
    const error =
      entry.detail.find((d) => d instanceof Error) ??
      new Error(`[${entry.scope}] ${[entry.message, ...entry.detail.filter((d) => typeof d === "string")].join(" ")}`);
    reportError(error, { context: { scope: entry.scope, message: entry.message } });
  }
}

export function installLogSink(): void {
  setLogSink(logSinkEntry);
}

/** Forgets everything the reporter holds; for tests that start from a fresh page. */
export function resetReportingForTests(): void {
  queue = [];
  lastSent.clear();
  if (flushTimer !== null) clearTimeout(flushTimer);
  flushTimer = null;
  flushChain = Promise.resolve();
  backend = null;
  reported = new WeakSet();
  outdatedBackend.setState({ open: false, dismissed: false });
}
