// Pencil .pen files: the writer, the reader and path text ↔ vector networks.

export { serializePenFile } from "./write";
export { readPenFile, settleTextSizes, PenLimitError, PEN_LIMITS } from "./read";
export { pathToNetwork, networkToPaths, networkToPath, UnsupportedPathCommandError } from "./path";
