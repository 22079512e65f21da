import { invoke } from "./core";

export function openUrl(url: string): Promise<void> {
  return invoke("plugin:opener|open_url", { url });
}

export function openPath(path: string): Promise<void> {
  return invoke("plugin:opener|open_path", { path });
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke("plugin:opener|reveal_item_in_dir", { path });
}
