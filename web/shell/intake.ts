import { invokeHost, listen } from "./bridge";
import { HOST_COMMANDS } from "./host-commands";
import { performLinks } from "./deep-links";
import { EVENTS } from "./events";
import { runJob } from "./jobs/store";
import { createLogger } from "./log";
import { toasts } from "./kit/toasts";
import { appLinkPerformers } from "./link-performers";
import { extensionOf, IMPORTED_EXTENSIONS } from "./opened-kinds";
import { notAvailable, onServicesChange, service, type PendingOpenFile, type ThisMacDesign } from "./services";

const log = createLogger("Shell");

function isPendingFile(value: unknown): value is PendingOpenFile {
  return typeof value === "object" && value !== null && typeof (value as PendingOpenFile).path === "string";
}

function isThisMacDesign(value: unknown): value is ThisMacDesign {
  const v = value as ThisMacDesign | null;
  return typeof v === "object" && v !== null && typeof v.deviceId === "string" && typeof v.folderId === "string" && typeof v.path === "string";
}

export { IMPORTED_EXTENSIONS } from "./opened-kinds";

/** The file name of a path. */
export function fileName(path: string): string {
  return path.split("/").filter(Boolean).at(-1) ?? path;
}

/** Design files open as they are; files of the importers' kinds are imported into a new design. */
export function sortOpenedFiles(files: readonly PendingOpenFile[]): { designs: PendingOpenFile[]; imports: PendingOpenFile[] } {
  const designs: PendingOpenFile[] = [];
  const imports: PendingOpenFile[] = [];
  for (const file of files) {
    const extension = extensionOf(file.path);
    if (extension !== "html" && extension !== "htm" && (IMPORTED_EXTENSIONS as readonly string[]).includes(extension)) imports.push(file);
    else designs.push(file);
  }
  return { designs, imports };
}

export const IMPORT_TEXTS = {
  title: (files: readonly PendingOpenFile[]) => (files.length === 1 ? `Open ${fileName(files[0].path)}` : `Open ${files.length} files`),
  steps: ["Reading the files", "Building the design"],
  unavailable: (files: readonly PendingOpenFile[]) => `Importing ${files.length === 1 ? fileName(files[0].path) : `${files.length} files`} is not available yet.`,
} as const;

/** Starts the import of files into one new design; without the importers loaded the job fails saying so. */
export function importFiles(files: PendingOpenFile[]): Promise<unknown> {
  return runJob({
    title: IMPORT_TEXTS.title(files),
    steps: [...IMPORT_TEXTS.steps],
    showAfter: 0,
    retry: false,
    run: async ({ step }) => {
      const importer = service("importDesignFiles");
      if (!importer) throw new Error(IMPORT_TEXTS.unavailable(files));
      return importer(files, step);
    },
  });
}

// Drained design files wait here until the subsystem that opens them is loaded, so that none is lost.
const waitingFiles: PendingOpenFile[] = [];

async function openDesignFiles(files: PendingOpenFile[]): Promise<void> {
  const open = service("openQueuedFiles");
  if (!open) {
    waitingFiles.push(...files);
    notAvailable("Opening design files");
    return;
  }
  await open(files);
}

/** Opens files handed to the app, in order: designs in tabs, other kinds through the import. */
export async function openFiles(files: PendingOpenFile[]): Promise<void> {
  const { designs, imports } = sortOpenedFiles(files);
  if (designs.length > 0) await openDesignFiles(designs);
  if (imports.length > 0) await importFiles(imports);
}

/** The files of what the host answered for its queue. */
function queuedFiles(taken: unknown): PendingOpenFile[] {
  const files = Array.isArray(taken) ? taken.filter(isPendingFile) : [];
  if (Array.isArray(taken) && files.length < taken.length) log.warn("Ignored malformed queued files:", taken);
  return files;
}

export async function drainFiles(): Promise<void> {
  try {
    const files = queuedFiles(await invokeHost<unknown>(HOST_COMMANDS.takePendingOpen));
    if (files.length > 0) await openFiles(files);
  } catch (error) {
    log.warn("Could not open files:", error);
  }
}

export async function drainLinks(): Promise<void> {
  try {
    const taken = await invokeHost<unknown>(HOST_COMMANDS.takePendingDeepLinks);
    const links = Array.isArray(taken) ? taken.filter((l): l is string => typeof l === "string") : [];
    if (Array.isArray(taken) && links.length < taken.length) log.warn("Ignored malformed queued links:", taken);
    if (links.length > 0) await performLinks(links, appLinkPerformers({ openFile: (file) => openFiles([{ path: file.path }]) }));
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
  if (waitingFiles.length > 0 && service("openQueuedFiles")) void openDesignFiles(waitingFiles.splice(0));
}

/** Takes in what the host queued for this window: now, and whenever the host says more is waiting. */
export async function installOpenIntake(): Promise<() => void> {
  const stops: Array<() => void> = [onServicesChange(handOnWaiting)];
  try {
    stops.push(await listen(EVENTS.openAssociatedFiles, () => void drainAll()));
    stops.push(await listen(EVENTS.deepLink, () => void drainAll()));
    stops.push(
      await listen<unknown>(EVENTS.openThisMacDesign, (event) => {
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

export function waitingIntake(): { files: readonly PendingOpenFile[] } {
  return { files: waitingFiles };
}
