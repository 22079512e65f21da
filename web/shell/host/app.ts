import { invoke } from "./core";
import { internals } from "./internals";

/** The app version the host was built with, as its window metadata carries it. */
export function getVersion(): string {
  return internals().metadata.appVersion;
}

export function getName(): Promise<string> {
  return invoke<string>("plugin:app|name");
}

export function getIdentifier(): Promise<string> {
  return invoke<string>("plugin:app|identifier");
}
