import { invoke } from "./core";

export function isPermissionGranted(): Promise<boolean> {
  return invoke<boolean>("plugin:notification|is_permission_granted");
}

/** Answers "granted", "denied" or "default". */
export function requestPermission(): Promise<string> {
  return invoke<string>("plugin:notification|request_permission");
}

export function sendNotification(title: string, body: string): Promise<void> {
  return invoke("plugin:notification|notify", { title, body });
}
