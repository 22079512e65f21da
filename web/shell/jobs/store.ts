import { createStore } from "zustand/vanilla";
import { hostPresent } from "../env";
import { messageOf } from "../errors";
import { toasts } from "../kit/toasts";
import { notifyIfBackground } from "./notify";

export interface Job {
  id: number;
  title: string;
  steps: string[];
  step: number;
  status: "running" | "failed";
  error: string | null;
  startedAt: number;
  visible: boolean;
  hidden: boolean;
  hide: () => void;
  cancel: () => void;
  retry: (() => void) | null;
  dismiss: () => void;
}

export interface JobContext {
  signal: AbortSignal;
  step: (index: number) => void;
}

export interface JobOptions<T> {
  title: string;
  steps: string[];
  run: (context: JobContext) => Promise<T>;
  showAfter?: number;
  signal?: AbortSignal;
  retry?: boolean;
  done?: (result: T) => { message?: string; show?: () => void; label?: string } | void;
}

export const SHOW_AFTER_MS = 300;

export const jobStore = createStore<{ jobs: Job[] }>(() => ({ jobs: [] }));

let nextJobId = 1;

export function jobById(id: number): Job | undefined {
  return jobStore.getState().jobs.find((j) => j.id === id);
}

export function updateJob(id: number, fields: Partial<Omit<Job, "id">>): void {
  jobStore.setState((s) => ({ jobs: s.jobs.map((j) => (j.id === id ? { ...j, ...fields } : j)) }));
}

export function removeJob(id: number): void {
  jobStore.setState((s) => ({ jobs: s.jobs.filter((j) => j.id !== id) }));
}

export function showHiddenJobs(): void {
  jobStore.setState((s) => ({ jobs: s.jobs.map((j) => (j.hidden ? { ...j, hidden: false } : j)) }));
}

export function isJobVisible(id: number): boolean {
  return jobById(id)?.visible === true;
}

export class JobCancelledError extends Error {
  constructor() {
    super("The job was cancelled");
    this.name = "AbortError";
  }
}

/** Runs a long task as a job; answers its result, or null when it was cancelled or failed. */
export async function runJob<T>(options: JobOptions<T>): Promise<T | null> {
  const id = nextJobId++;
  const showAfter = options.showAfter ?? SHOW_AFTER_MS;
  const controller = new AbortController();
  let cancelled = false;
  const cancel = () => {
    if (cancelled) return;
    cancelled = true;
    controller.abort(new JobCancelledError());
    removeJob(id);
  };
  const job: Job = {
    id,
    title: options.title,
    steps: options.steps,
    step: 0,
    status: "running",
    error: null,
    startedAt: Date.now(),
    visible: showAfter === 0,
    hidden: false,
    hide: () => updateJob(id, { hidden: true }),
    cancel,
    retry:
      options.retry === false
        ? null
        : () => {
            removeJob(id);
            void runJob(options);
          },
    dismiss: () => removeJob(id),
  };
  jobStore.setState((s) => ({ jobs: [...s.jobs, job] }));

  const showTimer = showAfter > 0 ? setTimeout(() => jobById(id) && updateJob(id, { visible: true }), showAfter) : null;
  const outside = options.signal;
  if (outside?.aborted) cancel();
  else outside?.addEventListener("abort", cancel, { once: true });

  const context: JobContext = {
    signal: controller.signal,
    step: (index) => {
      if (cancelled) throw new JobCancelledError();
      const last = Math.max(0, options.steps.length - 1);
      updateJob(id, { step: Math.max(0, Math.min(index, last)) });
    },
  };

  try {
    const result = await options.run(context);
    if (cancelled) return null;
    const wasVisible = isJobVisible(id);
    removeJob(id);
    const done = options.done?.(result);
    if (done?.message) toasts.info(done.message, done.show, done.label ?? "Show");
    if (wasVisible) void notifyIfBackground(options.title, done?.message ?? "Done.");
    return result;
  } catch (failure) {
    if (cancelled) return null;
    const message = messageOf(failure);
    updateJob(id, { status: "failed", error: message, visible: true, hidden: false });
    void notifyIfBackground(`${options.title} failed`, message);
    return null;
  } finally {
    if (showTimer) clearTimeout(showTimer);
    outside?.removeEventListener("abort", cancel);
  }
}

/** Keeps the launcher badge equal to the number of running jobs; host only. */
export function followJobBadge(setBadge: (count?: number) => Promise<void>, onFailure: (error: unknown) => void): () => void {
  if (!hostPresent) return () => {};
  let last = -1;
  const sync = () => {
    const running = jobStore.getState().jobs.filter((j) => j.status === "running").length;
    if (running === last) return;
    last = running;
    setBadge(running > 0 ? running : undefined).catch(onFailure);
  };
  sync();
  return jobStore.subscribe(sync);
}

export function resetJobsForTests(): void {
  jobStore.setState({ jobs: [] });
}
