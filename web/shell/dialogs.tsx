import { lazy, Suspense, useSyncExternalStore, type ComponentType, type LazyExoticComponent } from "react";
import { createStore, type StoreApi } from "zustand/vanilla";

export const DIALOG_NAMES = ["palette", "shortcuts", "clone", "projects", "onboarding", "logos", "cli"] as const;
export type DialogName = (typeof DIALOG_NAMES)[number];

type Loader = () => Promise<{ default: ComponentType }>;

/** Each on-demand dialog keeps its open flag in its own store. */
export const dialogStores: Record<DialogName, StoreApi<{ open: boolean }>> = Object.fromEntries(
  DIALOG_NAMES.map((name) => [name, createStore<{ open: boolean }>(() => ({ open: false }))]),
) as Record<DialogName, StoreApi<{ open: boolean }>>;

const loaders = new Map<DialogName, Loader>();
const loaded = new Map<DialogName, LazyExoticComponent<ComponentType>>();
const listeners = new Set<() => void>();
let version = 0;

/** A subsystem names the module of its dialog; the module is fetched the first time the dialog opens. */
export function registerDialog(name: DialogName, loader: Loader): void {
  loaders.set(name, loader);
  version++;
  for (const l of [...listeners]) l();
}

export function openDialog(name: DialogName): void {
  dialogStores[name].setState({ open: true });
}

function subscribeAll(listener: () => void): () => void {
  listeners.add(listener);
  const stops = DIALOG_NAMES.map((name) =>
    dialogStores[name].subscribe(() => {
      version++;
      listener();
    }),
  );
  return () => {
    listeners.delete(listener);
    stops.forEach((stop) => stop());
  };
}

export function LazyDialogs() {
  useSyncExternalStore(subscribeAll, () => version);
  return (
    <>
      {DIALOG_NAMES.map((name) => {
        const loader = loaders.get(name);
        if (!loader) return null;
        let Component = loaded.get(name);
        if (!Component) {
          if (!dialogStores[name].getState().open) return null;
          Component = lazy(loader);
          loaded.set(name, Component);
        }
        return (
          <Suspense key={name} fallback={null}>
            <Component />
          </Suspense>
        );
      })}
    </>
  );
}
