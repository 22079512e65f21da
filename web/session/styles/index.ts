export { addClasses, classPatch, layerName, removeClass, sharedClasses, stylePatch, withLayerName } from "./patches";
export { selectedElements, selectionTarget, textGroup, type SelectionTarget } from "./selection";
export { classEngineFor, classNamesFor, computedStyleOf, useClassEngine } from "./engine";
