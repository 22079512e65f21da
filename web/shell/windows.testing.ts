// For tests: windows in one process that reach each other by label, as the host's events do.
import type { EventCallback } from "./host/event";
import type { WindowBus } from "./windows";

export function fakeWindows() {
  const listeners = new Map<string, Map<string, Set<EventCallback<unknown>>>>();
  const sent: Array<{ to: string; event: string; payload: unknown }> = [];
  const bus = (label: string): WindowBus => ({
    label: () => label,
    listen: async <T,>(event: string, handler: EventCallback<T>) => {
      const own = listeners.get(label) ?? new Map<string, Set<EventCallback<unknown>>>();
      listeners.set(label, own);
      const set = own.get(event) ?? new Set();
      own.set(event, set);
      set.add(handler as EventCallback<unknown>);
      return () => set.delete(handler as EventCallback<unknown>);
    },
    emitTo: async (to, event, payload) => {
      sent.push({ to, event, payload });
      for (const h of [...(listeners.get(to)?.get(event) ?? [])]) h({ event, id: 1, payload });
    },
  });
  /** How many listeners a window has left (a finished request leaves none behind). */
  const listening = (label: string) => [...(listeners.get(label)?.values() ?? [])].reduce((n, set) => n + set.size, 0);
  return { bus, sent, listening };
}
