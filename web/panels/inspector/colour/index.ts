// Colours and fills of the inspector.
export { ColourPicker, type ColourPickerProps } from "./colour-picker";
export { ColourField, type ColourFieldProps } from "./colour-field";
export { FillsSection, InspectorUiContext } from "./fills-section";
export { GradientEditor } from "./gradient-editor";
export { openColourPanel } from "./system-panel";
export { readFills, fillsPatch, printFill, type Fill } from "./fills";
