import { listen } from "./bridge";
import { EVENTS } from "./events";
import { runMenuAction } from "./menus/actions";
import { createLogger } from "./log";
import { toasts } from "./kit/toasts";

const log = createLogger("Menu");

/** Performs the ids the native menus send through the command registry. */
export async function installNativeMenuBridge(labelOf: (id: string) => string | undefined = () => undefined): Promise<() => void> {
  return listen<unknown>(EVENTS.menuEvent, (event) => {
    const id = typeof event.payload === "string" ? event.payload : (event.payload as { id?: unknown } | null)?.id;
    if (typeof id !== "string") {
      log.warn("Ignored a malformed menu event:", event.payload);
      return;
    }
    if (id.startsWith("popup:")) return;
    if (!runMenuAction(id)) toasts.info(`${labelOf(id) ?? id} is not available yet.`);
  });
}
