import { Channel, invoke } from "./core";

export type ShellEvent =
  | { event: "stdout"; data: string }
  | { event: "stderr"; data: string }
  | { event: "terminated"; code: number | null; signal: number | null }
  | { event: "error"; message: string };

export interface SpawnOptions {
  cwd?: string;
  env?: Record<string, string>;
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

/** A running child of a program that the shell scope allows; it is never started through a shell. */
export class Child {
  constructor(readonly pid: number) {}

  /** Writes text as UTF-8, or the bytes as they are (sent as base64 to keep the request small). */
  write(data: string | Uint8Array): Promise<void> {
    const buffer = typeof data === "string" ? data : { base64: toBase64(data) };
    return invoke("plugin:shell|stdin_write", { pid: this.pid, buffer });
  }

  kill(): Promise<void> {
    return invoke("plugin:shell|kill", { pid: this.pid });
  }
}

/**
 * Starts a bundled program (such as "binaries/plovik-sidecars"); output arrives as whole lines without
 * their line ends, then the exit, in order through `onEvent`.
 */
export async function spawn(program: string, args: string[], onEvent: (event: ShellEvent) => void, options: SpawnOptions = {}): Promise<Child> {
  const channel = new Channel<ShellEvent>(onEvent);
  const pid = await invoke<number>("plugin:shell|spawn", { program, args, options, onEvent: channel });
  return new Child(pid);
}
