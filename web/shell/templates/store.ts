// The catalogue as Home shows it: loaded on first use, with its pages checked once.

import { createStore } from "zustand/vanilla";
import { createLogger } from "../log";
import { TEMPLATES, type Template } from "./catalogue";
import { templateHTML } from "./page";

export type CatalogueState = { status: "loading" } | { status: "ready"; templates: readonly Template[] } | { status: "failed" };

const log = createLogger("Templates");

export const templateCatalogue = createStore<CatalogueState>(() => ({ status: "loading" }));

let loading: Promise<void> | null = null;

/** Loads the catalogue and its pages once; a failure is logged and shows as "failed". */
export function loadTemplateCatalogue(load: () => Promise<unknown> = () => Promise.all(TEMPLATES.map((t) => templateHTML(t.id)))): Promise<void> {
  loading ??= load().then(
    () => templateCatalogue.setState({ status: "ready", templates: TEMPLATES }, true),
    (error) => {
      loading = null;
      log.error("Could not load the templates:", error);
      templateCatalogue.setState({ status: "failed" }, true);
    },
  );
  return loading;
}
