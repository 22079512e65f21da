// The clipboard of a design tab: copying layers as TSX, pasting and dropping what other
// apps give, the host's Edit commands, Copy Style and Paste Style, and Copy As.
export { installClipboard, lendClipboardDrop } from "./install";
export { hostCopy, hostPaste, PASTE_NOTHING_PLACED, CLIPBOARD_FAILED } from "./events";
export { paste, PASTE_LABEL } from "./paste";
export { drop, acceptsDrag, COMPONENT_DRAG_TYPE } from "./drop";
export { copyTextOfSelection } from "./copy";
export { copyStyle, pasteStyle } from "./style";
export { runCopyAs } from "./copy-as";
export type { ClipboardInput } from "./candidates";
