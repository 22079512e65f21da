// "Copy as Prompt": the selected layers as the block an outside agent reads, on the clipboard.

import { hostPresent } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { notAvailable, service } from "../../shell/services";
import { toasts } from "../../shell/kit/toasts";
import type { TabContext } from "../design/context";

const log = createLogger("Editor");

export const COPY_PROMPT_FAILED = "Could not copy the selection as a prompt";

async function writeClipboard(text: string): Promise<void> {
  if (hostPresent) {
    const { writeText } = await import("../../shell/host/clipboard");
    await writeText(text, "prompt");
  } else await navigator.clipboard.writeText(text);
}

/** Copies the selection's prompt; false when nothing was copied. */
export async function copyAsPrompt(ctx: TabContext, label: string, write: (text: string) => Promise<void> = writeClipboard): Promise<boolean> {
  const prompt = service("selectionPrompt");
  if (!prompt) {
    notAvailable(label);
    return false;
  }
  const text = prompt(ctx.session.store.document(), ctx.ui.getState().selection);
  if (!text) return false;
  try {
    await write(text);
    return true;
  } catch (error) {
    log.warn(`${COPY_PROMPT_FAILED}:`, error);
    toasts.error(COPY_PROMPT_FAILED, error);
    return false;
  }
}
