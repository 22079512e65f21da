// What a host without a renderer can do, and why it cannot draw.

export interface PairedMac {
  name: string;
  /** When it was last heard from, in epoch ms; null when never. */
  lastHeartbeat: number | null;
}

export interface HostedCapabilities {
  layout: false;
  screenshot: false;
  export: string[];
  browser: false;
  simulator: false;
  noRender: string;
  macs: PairedMac[];
}

const heard = (mac: PairedMac) => `“${mac.name}” (${mac.lastHeartbeat === null ? "never heard from" : `last heard from at ${new Date(mac.lastHeartbeat).toISOString()}`})`;

/** Why nothing can be drawn: no Mac with the companion service or the app is online. */
export function hostedOfflineReason(macs: readonly PairedMac[]): string {
  const which = macs.length === 0 ? "No Mac is paired with this account." : `The paired Macs are ${macs.map(heard).join(", ")}.`;
  return `No Mac with the Plovik companion service or the Plovik app is online, so screenshots, layout and exports cannot run here. ${which} Turn on Remote in Plovik on a Mac, or use the local server in the desktop app.`;
}

export const HOSTED_NO_RENDER = {
  offline: hostedOfflineReason([]),
  accountHelpers: "This call uses an account-wide design helper, so it runs where there is no renderer. Take screenshots in a separate call.",
  comments: "This call uses comment helpers on a design that is not open in the Plovik app, so it runs where there is no renderer. Take screenshots in a separate call.",
} as const;

export function hostedCapabilities(reason: string, macs: readonly PairedMac[]): HostedCapabilities {
  return { layout: false, screenshot: false, export: [], browser: false, simulator: false, noRender: reason, macs: [...macs] };
}
