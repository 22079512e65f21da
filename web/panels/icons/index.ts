// The Icons panel of the editor.
export { IconsPanel } from "./icons-panel";
