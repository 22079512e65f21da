import { invoke } from "./core";

/** Ends the app with the code; the app's exit handlers still run. */
export function exit(code = 0): Promise<void> {
  return invoke("plugin:process|exit", { code });
}

/** Ends the app and starts it again, for example after an update was installed. */
export function relaunch(): Promise<void> {
  return invoke("plugin:process|restart");
}
