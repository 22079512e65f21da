// Templates and new designs: the built-in catalogue and its pages, the account's own
// templates, the next free "Design {n}", and making a design from a template.
export { TEMPLATES, nextDesignName, designNumber, templatePicture, type Template, type TemplateKind } from "./catalogue";
export { templateHTML } from "./page";
export { newDesignFrom, prepareDesign, MAKE_TEXTS, type MadeDesign, type MakeDeps } from "./make";
export * from "./account";
export { templateCatalogue, loadTemplateCatalogue, type CatalogueState } from "./store";
