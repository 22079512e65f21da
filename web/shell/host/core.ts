import { internals } from "./internals";

export type InvokeArgs = Record<string, unknown>;

/** Registers a function the host can call back by its numeric id. */
export function transformCallback(fn: (payload: unknown) => void, once = false): number {
  return internals().transformCallback(fn, once);
}

export function unregisterCallback(id: number): void {
  internals().unregisterCallback(id);
}

type ChannelFrame = { index: number; message?: unknown; end?: boolean };

function isChannelFrame(value: unknown): value is ChannelFrame {
  return typeof value === "object" && value !== null && Number.isInteger((value as ChannelFrame).index);
}

/**
 * A stream of messages from one host command. The host numbers its messages from 0; they can
 * arrive out of order, so early ones wait here until every lower index was delivered.
 */
export class Channel<T = unknown> {
  readonly id: number;
  #handler: (message: T) => void;
  #next = 0;
  #early = new Map<number, unknown>();
  #endAt: number | null = null;
  #closed = false;

  constructor(onmessage?: (message: T) => void) {
    this.#handler = onmessage ?? (() => {});
    this.id = transformCallback((frame) => this.#receive(frame));
  }

  set onmessage(handler: (message: T) => void) {
    this.#handler = handler;
  }

  get onmessage(): (message: T) => void {
    return this.#handler;
  }

  get closed(): boolean {
    return this.#closed;
  }

  #receive(frame: unknown): void {
    if (this.#closed || !isChannelFrame(frame) || frame.index < this.#next) return;
    if (frame.end === true) this.#endAt = frame.index;
    else this.#early.set(frame.index, frame.message);
    while (this.#early.has(this.#next)) {
      const message = this.#early.get(this.#next);
      this.#early.delete(this.#next);
      this.#next += 1;
      try {
        this.#handler(message as T);
      } catch (error) {
        // A failing handler must not stop the stream; the global error handlers still see it.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
    if (this.#endAt !== null && this.#next >= this.#endAt) this.#close();
  }

  #close(): void {
    this.#closed = true;
    this.#early.clear();
    unregisterCallback(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

function encodeArgs(args: InvokeArgs): InvokeArgs {
  const out: InvokeArgs = {};
  for (const [key, value] of Object.entries(args)) {
    out[key] = value instanceof Channel ? value.toJSON() : value;
  }
  return out;
}

/** Calls a named host command. A rejection is handed on exactly as the host gave it. */
export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}, options?: Record<string, unknown>): Promise<T> {
  return (await internals().invoke(cmd, encodeArgs(args), options)) as T;
}

export function isHost(): boolean {
  return typeof window !== "undefined" && window.__PLOVIK_INTERNALS__ !== undefined;
}
