// The active cloud design's activity, offered to the host for continuing it on another device.
// The Linux host takes it without effect; the page still tells it, so that a host with such a
// facility advertises the right design.

import { webAppAddress } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { followActiveTab, reopenRecordOf, tabStatus, tabTitle, type TabRecord } from "./store";

const log = createLogger("Handoff");

export interface Activity {
  title: string;
  url: string;
}

/** A design kept in the cloud gives {title, web app address + "/f/" + file id}; anything else none. */
export function activityOf(tab: TabRecord, base = webAppAddress): Activity | null {
  const record = reopenRecordOf(tab);
  if (record?.kind !== "plovik") return null;
  return { title: tabTitle(tab), url: `${base.replace(/\/+$/, "")}/f/${record.fileId}` };
}

/** Sends the active tab's activity whenever it changes (the tab, or its save state); the same one is not sent twice. */
export function followHandoff(send: (activity: Activity | null) => Promise<unknown>): () => void {
  let sent: string | undefined;
  return followActiveTab((tab) => {
    const update = () => {
      const activity = activityOf(tab);
      const text = JSON.stringify(activity);
      if (text === sent) return;
      sent = text;
      send(activity).catch((error) => log.warn("Could not set the Handoff activity:", error));
    };
    update();
    return tabStatus(tab)?.subscribe(update);
  });
}
