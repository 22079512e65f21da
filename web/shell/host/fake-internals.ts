import type { PlovikInternals } from "./internals";

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

/**
 * An in-page stand-in for the host's injected object: commands are answered by `answer`, and the
 * test plays the host's side by calling `runCallback`.
 */
export function installFakeInternals(answer: (cmd: string, args: Record<string, unknown>) => unknown, label = "main") {
  const calls: FakeCall[] = [];
  const callbacks = new Map<number, { fn: (payload: unknown) => void; once: boolean }>();
  let nextId = 1;
  const fake: PlovikInternals = {
    metadata: { currentWindow: { label }, appVersion: "0.0.1-122", paintsOnCpu: false },
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      try {
        return Promise.resolve(answer(cmd, args));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, payload) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(payload);
    },
  };
  const target = globalThis as unknown as { window?: Record<string, unknown> };
  const hadWindow = target.window !== undefined;
  if (!hadWindow) target.window = globalThis as unknown as Record<string, unknown>;
  Object.defineProperty(target.window, "__PLOVIK_INTERNALS__", { value: fake, configurable: true, enumerable: false });
  return {
    fake,
    calls,
    callbacks,
    uninstall() {
      delete (target.window as Record<string, unknown>).__PLOVIK_INTERNALS__;
      if (!hadWindow) delete target.window;
    },
  };
}
