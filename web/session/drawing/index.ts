// The drawing tools of a design tab and the placement every new layer goes through.
export { insert, insertOps, containerAt, type InsertRequest, type InsertContainer, type Inserted } from "./insert";
export { installDrawing, insertAtPoint, draw } from "./install";
export { chooseTool, lastShape, SHAPE_TOOLS, LAST_SHAPE_KEY } from "./tools";
export { addImageFiles, chooseImageSource, imageSourceQuestion, askImageSource } from "./images";
export { ImageSourceDialog } from "./image-dialog";
export { placeVectorLayer } from "./vector";
export { finishPen } from "./pen";
export { COMPONENT_MIME, insertInstanceAtPoint, insertInstanceAtCentre } from "./instance";
