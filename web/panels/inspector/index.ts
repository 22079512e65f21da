// The properties inspector: its panel, the element view the sections work on, and the one list of sections.
export { PropertiesPanel, type PropertiesPanelProps } from "./properties-panel";
export { tabRun } from "./element-view";
export { boundPlaceholder, elementView, type ElementView, type Run } from "./element-view";
export { ELEMENT_SECTIONS, FRAME_SECTION_IDS, type ElementSection, type ElementSectionRow } from "./element-sections";
export { INSPECTOR_TEXTS, LABELS } from "./texts";
