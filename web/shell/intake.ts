import { invokeHost, listen } from "./bridge";
import { createLogger } from "./log";
import { toasts } from "./kit/toasts";
import { notAvailable, onServicesChange, service, type PendingOpenFile, type ThisMacDesign } from "./services";

const log = createLogger("Shell");

function isPendingFile(value: unknown): value is PendingOpenFile {
  return typeof value === "object" && value !== null && typeof (value as PendingOpenFile).path === "string";
}

function isThisMacDesign(value: unknown): value is ThisMacDesign {
  const v = value as ThisMacDesign | null;
  return typeof v === "object" && v !== null && typeof v.deviceId === "string" && typeof v.folderId === "string" && typeof v.path === "string";
}

// Drained items wait here until the subsystem that opens them is loaded, so that none is lost.
const waitingFiles: PendingOpenFile[] = [];
const waitingLinks: string[] = [];

async function openFiles(files: PendingOpenFile[]): Promise<void> {
  const open = service("openQueuedFiles");
  if (!open) {
    waitingFiles.push(...files);
    notAvailable("Opening design files");
    return;
  }
  await open(files);
}

async function openLinks(links: string[]): Promise<void> {
  const perform = service("performLinks");
  if (!perform) {
    waitingLinks.push(...links);
    notAvailable("Opening Plovik links");
    return;
  }
  await perform(links);
}

export async function drainFiles(): Promise<void> {
  try {
    const taken = await invokeHost<unknown>("take_pending_open");
    const files = Array.isArray(taken) ? taken.filter(isPendingFile) : [];
    if (Array.isArray(taken) && files.length < taken.length) log.warn("Ignored malformed queued files:", taken);
    if (files.length > 0) await openFiles(files);
  } catch (error) {
    log.warn("Could not open files:", error);
  }
}

export async function drainLinks(): Promise<void> {
  try {
    const taken = await invokeHost<unknown>("take_pending_deep_links");
    const links = Array.isArray(taken) ? taken.filter((l): l is string => typeof l === "string") : [];
    if (Array.isArray(taken) && links.length < taken.length) log.warn("Ignored malformed queued links:", taken);
    if (links.length > 0) await openLinks(links);
  } catch (error) {
    log.warn("Could not open links:", error);
  }
}

let drains = 0;

/** How many times the page has drained the host's queues. */
export function intakeDrains(): number {
  return drains;
}

function drainAll(): Promise<void> {
  drains += 1;
  return Promise.all([drainFiles(), drainLinks()]).then(() => {});
}

function handOnWaiting(): void {
  if (waitingFiles.length > 0 && service("openQueuedFiles")) void openFiles(waitingFiles.splice(0));
  if (waitingLinks.length > 0 && service("performLinks")) void openLinks(waitingLinks.splice(0));
}

/** Takes in what the host queued for this window: now, and whenever the host says more is waiting. */
export async function installOpenIntake(): Promise<() => void> {
  const stops: Array<() => void> = [onServicesChange(handOnWaiting)];
  try {
    stops.push(await listen("open-associated-files", () => void drainAll()));
    stops.push(await listen("deep-link", () => void drainAll()));
    stops.push(
      await listen<unknown>("open-this-mac-design", (event) => {
        if (!isThisMacDesign(event.payload)) {
          log.warn("Ignored a malformed request to open a design:", event.payload);
          return;
        }
        const open = service("openThisMacDesign");
        if (!open) return notAvailable("Opening designs from another Mac");
        Promise.resolve(open(event.payload)).catch((error) => toasts.error("Could not open the design", error));
      }),
    );
  } catch (error) {
    log.warn("Could not listen for designs to open:", error);
  }
  await drainAll();
  return () => stops.forEach((stop) => stop());
}

export function waitingIntake(): { files: readonly PendingOpenFile[]; links: readonly string[] } {
  return { files: waitingFiles, links: waitingLinks };
}
