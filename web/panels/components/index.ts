export { ComponentsPanel, componentDragData } from "./components-panel";
