// Prints a design as its page in a worker so a large design does not hold up the editor; when the
// worker cannot run or stops, the page prints on the main thread instead.

import type { DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";
import { createLogger } from "../../shell/log";
import type { PrintAnswer } from "./print-worker";

const log = createLogger("export");

export const PRINT_TEXTS = {
  workerStopped: "The print worker stopped; printing on the main thread:",
  workerFailed: "Could not print in the worker; printing on the main thread:",
  stopped: "The print worker stopped.",
} as const;

type WorkerLike = Pick<Worker, "postMessage" | "addEventListener" | "terminate">;

interface Pending {
  doc: DesignDocument;
  resolve: (html: string) => void;
  reject: (error: Error) => void;
}

const makeWorker = (): WorkerLike => new Worker(new URL("./print-worker.ts", import.meta.url), { type: "module" });
let worker: WorkerLike | null = null;
let stopped = false;
let nextId = 0;
const pending = new Map<number, Pending>();

const onMainThread = async (doc: DesignDocument) => (await writeDesign(doc)).html;

function started(): WorkerLike | null {
  if (stopped || typeof Worker === "undefined") return null;
  if (worker) return worker;
  try {
    worker = makeWorker();
  } catch (error) {
    stop(error);
    return null;
  }
  worker.addEventListener("message", (event) => {
    const answer = (event as MessageEvent<PrintAnswer>).data;
    const waiting = pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if ("html" in answer) return waiting.resolve(answer.html);
    log.warn(PRINT_TEXTS.workerFailed, answer.error);
    onMainThread(waiting.doc).then(waiting.resolve, waiting.reject);
  });
  worker.addEventListener("error", (event) => stop(event));
  return worker;
}

function stop(reason: unknown): void {
  log.warn(PRINT_TEXTS.workerStopped, reason);
  stopped = true;
  worker?.terminate();
  worker = null;
  for (const waiting of pending.values()) waiting.reject(new Error(PRINT_TEXTS.stopped));
  pending.clear();
}

/** The design's page as the page writer writes it by default. */
export function printDesign(doc: DesignDocument): Promise<string> {
  const running = started();
  if (!running) return onMainThread(doc);
  const id = nextId++;
  return new Promise<string>((resolve, reject) => {
    pending.set(id, { doc, resolve, reject });
    try {
      running.postMessage({ id, doc });
    } catch (error) {
      // A design that cannot be handed to the worker is printed here.
      pending.delete(id);
      log.warn(PRINT_TEXTS.workerFailed, error);
      onMainThread(doc).then(resolve, reject);
    }
  });
}
