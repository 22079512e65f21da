// Quick insert at the pointer and the icon set it shares with the Icons panel.
export { installQuickInsert, openQuickInsert, closeQuickInsert, quickInsertPlacement, quickInsertSections, QUICK_INSERT_TEXTS, type QuickInsertPlacement } from "./quick-insert";
export { QuickInsertDialog, dialogPosition } from "./dialog";
export { loadIconSet, searchIcons, iconTsx, iconPicture, type Icon, type IconSet } from "./icons";
export { placeIconAt, readIconNodes } from "./place-icon";
