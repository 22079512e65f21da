// In the desktop host the machine's fonts come from the host: the file of exactly the asked family
// and style, or nothing.

import { invokeHost } from "../../shell/bridge";
import { hostPresent } from "../../shell/env";
import { HOST_COMMANDS } from "../../shell/host-commands";

/** Reads the machine's file of a family and style; null when there is none. */
export type HostFontLoader = (family: string, style: string) => Promise<Uint8Array | null>;

export const hostFontLoader: HostFontLoader = async (family, style) => {
  const reply = await invokeHost<ArrayBuffer>(HOST_COMMANDS.readSystemFont, { family, style });
  const bytes = new Uint8Array(reply);
  return bytes.length > 0 ? bytes : null;
};

/** Gives the manager the host's fonts when the page runs in the host. */
export function installHostFontLoader(manager: { setHostFontLoader(loader: HostFontLoader | null): void }): void {
  if (hostPresent) manager.setHostFontLoader(hostFontLoader);
}
