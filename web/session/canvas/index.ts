// The canvas of a design tab: the live item renderer, the UI store and viewport,
// wheel, pinch and pan, and the surface that shows the page in a frame.
export * from "./render-item";
export * from "./viewport";
export * from "./ui-store";
export * from "./gestures";
export * from "./styles";
export * from "./assets";
export * from "./surface";
export * from "./view";
