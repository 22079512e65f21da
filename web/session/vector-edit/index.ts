// Gestures on the shapes inside an svg and the path-edit mode of a tab.
export { installVectorEditing } from "./install";
export { PATH_EDIT_LABELS, NO_SHAPE_NOTICE, enterPathEdit, endPathEdit, commitPath } from "./path-edit";
export { ROTATE_LABEL, PART_DRAG_KEY } from "./parts";
