// What the browser tests load into a page: the capture and the overlay hider.
export { capturePage } from "../capture";
export { hideOverlays } from "../overlays";
