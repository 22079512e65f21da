// What `plovik:` links do in this app: each kind goes to the service that performs it, and a kind
// whose feature this build lacks ends with a sentence saying so.

import { LINK_TEXTS, type LinkPerformers } from "./deep-links";
import { stat } from "./host/fs";
import { hostPresent } from "./env";
import { message } from "./host/dialog";
import { createLogger } from "./log";
import { toasts } from "./kit/toasts";
import { notAvailable, service, type Place } from "./services";
import { openSettings } from "./settings";
import { activeTab } from "./tabs";

const log = createLogger("Shell");

export const PERFORMER_TEXTS = {
  updateFailed: (message: string) => `Could not update Plovik: ${message}`,
  updateUnavailable: "Checking for updates is not available yet.",
  projectsUnavailable: "Code projects are not part of this build yet.",
  exportUnavailable: "Exporting frames is not available yet.",
  projectQuestionTitle: "Open this project?",
} as const;

async function askFirst(question: string): Promise<boolean> {
  if (!hostPresent) return window.confirm(question);
  return (await message(question, { title: PERFORMER_TEXTS.projectQuestionTitle, kind: "warning", buttons: { ok: "Open", cancel: "Cancel" } })) === "Open";
}

function openPlace(place: Place): unknown {
  if (place.kind === "design") return openCloudDesign(place.fileId);
  const open = service("openPlace");
  return open ? open(place) : notAvailable("This place");
}

function openCloudDesign(fileId: string): unknown {
  const open = service("openCloudDesign");
  return open ? open(fileId) : notAvailable("Opening cloud designs");
}

/** The most bytes a whole-file read of the host takes; a bigger file is refused before it is read. */
export const READ_LIMIT = 256 * 1024 * 1024;

/**
 * Why the file a link names is not opened, from its status (symbolic links followed): only an existing
 * regular file within the read limit is; null when it may be opened.
 */
export async function linkFileRefusal(path: string, statOf: (path: string) => Promise<{ isFile: boolean; size: number }> = stat): Promise<string | null> {
  let info: { isFile: boolean; size: number };
  try {
    info = await statOf(path);
  } catch {
    return LINK_TEXTS.pathRefused(path, LINK_TEXTS.missing);
  }
  if (!info.isFile) return LINK_TEXTS.pathRefused(path, LINK_TEXTS.notAFile);
  if (info.size > READ_LIMIT) return LINK_TEXTS.tooLarge(path);
  return null;
}

/** The performers of this app; `openFile` is the opening of files handed over by the system. */
export function appLinkPerformers({ openFile }: Pick<LinkPerformers, "openFile">): LinkPerformers {
  return {
    openSettings,
    newDesign: () => {
      const show = service("showDesignTab");
      return show ? show() : notAvailable("New designs");
    },
    checkUpdate: () => toasts.error(PERFORMER_TEXTS.updateFailed(PERFORMER_TEXTS.updateUnavailable)),
    openPlace,
    openCloudDesign,
    openFile: async (file) => {
      const refusal = hostPresent ? await linkFileRefusal(file.path) : null;
      if (refusal) return void toasts.error(refusal);
      return openFile(file);
    },
    openAddress: (url) => {
      const open = service("openDesignFromUrl");
      return open ? open(url) : notAvailable("Opening designs from an address");
    },
    openProject: () => Promise.reject(new Error(PERFORMER_TEXTS.projectsUnavailable)),
    hasOpenDesign: () => activeTab().kind === "design",
    exportFrame: (request) => {
      const run = service("exportFrameToDownloads");
      return run ? run(request) : Promise.reject(new Error(PERFORMER_TEXTS.exportUnavailable));
    },
    confirm: askFirst,
    error: (message, cause) => void toasts.error(message, cause),
    warn: (message) => void toasts.warning(message),
    failed: (action, cause) => log.warn("Could not open links:", action.kind, cause),
  };
}
