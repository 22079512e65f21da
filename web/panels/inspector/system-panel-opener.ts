import { invokeHost } from "../../shell/bridge";
import { createLogger } from "../../shell/log";
import { listenHere } from "../../shell/windows";

const log = createLogger("Shell");

/**
 * One opener per system panel: the newest caller is the panel's only receiver, the page listens for
 * the panel's event once, and the host command opens the panel. The returned function lets the
 * receiver go, unless a newer caller has taken its place already.
 */
export function systemPanelOpener<Payload>(command: string, event: string) {
  let receiver: ((payload: Payload) => void) | null = null;
  let subscribed: Promise<unknown> | null = null;
  return (args: Record<string, unknown>, handler: (payload: Payload) => void): (() => void) => {
    receiver = handler;
    subscribed ??= listenHere<Payload>(event, (message) => receiver?.(message.payload)).catch((error) => {
      // A later opening tries to subscribe again.
      subscribed = null;
      throw error;
    });
    void subscribed
      .then(() => invokeHost(command, args))
      .catch((error) => log.warn(`Could not open the ${event}:`, error));
    return () => {
      if (receiver === handler) receiver = null;
    };
  };
}
