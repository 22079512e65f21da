// A scripted connection for the chat's tests: it records what the chat sends and lets a
// test play the agent's side through the handlers it was given.

import { vi } from "vitest";
import type { ChatImage, Connection, ConnectionFactory, ConnectionHandlers, Effort } from "./types";

export interface Sent {
  text: string;
  images: ChatImage[];
  effort: Effort;
  turnId: string;
}

export interface FakeAgent {
  factory: ConnectionFactory & ReturnType<typeof vi.fn>;
  /** The handlers of the latest connection made. */
  agent(): ConnectionHandlers;
  sent: Sent[];
  responses: { requestId: string; optionId: string }[];
  connection: Connection & { cancel: ReturnType<typeof vi.fn>; close: ReturnType<typeof vi.fn>; score: ReturnType<typeof vi.fn> };
  /** The next creations fail with these errors, in order. */
  failCreations(...errors: Error[]): void;
  /** The next sends fail with these errors, in order. */
  failSends(...errors: Error[]): void;
}

export function fakeAgent(flags: { midTurn: boolean; echoesPrompts?: boolean; traced?: boolean }): FakeAgent {
  let handlers: ConnectionHandlers | null = null;
  const creationFailures: Error[] = [];
  const sendFailures: Error[] = [];
  const sent: Sent[] = [];
  const responses: { requestId: string; optionId: string }[] = [];
  const connection = {
    echoesPrompts: flags.echoesPrompts ?? false,
    midTurn: flags.midTurn,
    send: async (text: string, images: ChatImage[], effort: Effort, turnId: string) => {
      const failure = sendFailures.shift();
      if (failure) throw failure;
      sent.push({ text, images, effort, turnId });
    },
    score: vi.fn(),
    traced: () => flags.traced ?? false,
    cancel: vi.fn(async () => undefined),
    respond: (requestId: string, optionId: string) => void responses.push({ requestId, optionId }),
    close: vi.fn(async () => undefined),
  };
  const factory = vi.fn(async (given: ConnectionHandlers) => {
    const failure = creationFailures.shift();
    if (failure) throw failure;
    handlers = given;
    return connection;
  });
  return {
    factory: factory as FakeAgent["factory"],
    agent: () => {
      if (!handlers) throw new Error("no connection was made");
      return handlers;
    },
    sent,
    responses,
    connection,
    failCreations: (...errors) => void creationFailures.push(...errors),
    failSends: (...errors) => void sendFailures.push(...errors),
  };
}
