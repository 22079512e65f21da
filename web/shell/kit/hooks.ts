import { useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { toastStore } from "./toasts";
import { minuteClock } from "./time";

export function useMinuteClock(): number {
  return useSyncExternalStore(minuteClock.subscribe, minuteClock.get, minuteClock.get);
}

export function useToasts() {
  return useStore(toastStore, (s) => s.toasts);
}
