import { Channel, invoke } from "./core";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** A newer version the feed offers. Its package is checked against the build's key before anything is installed. */
export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(meta: UpdateMetadata) {
    this.rid = meta.rid;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }

  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return invoke("plugin:updater|download", { rid: this.rid, onEvent: new Channel<DownloadEvent>(onEvent) });
  }

  install(): Promise<void> {
    return invoke("plugin:updater|install", { rid: this.rid });
  }

  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return invoke("plugin:updater|download_and_install", { rid: this.rid, onEvent: new Channel<DownloadEvent>(onEvent) });
  }

  close(): Promise<void> {
    return invoke("plugin:resources|close", { rid: this.rid });
  }
}

/** Null when the feed offers nothing newer (or this build has no feed). */
export async function check(options: { timeout?: number; headers?: Record<string, string> } = {}): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>("plugin:updater|check", options);
  return meta ? new Update(meta) : null;
}
