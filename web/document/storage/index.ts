// The browser's mirror of designs kept by storage providers, the outbox of uploads
// and the engine that works it, the providers, and thumbnails.
export * from "./mirror";
export * from "./outbox";
export * from "./providers";
export * from "./events";
export * from "./sync";
export * from "./thumbnails";
export type { Kv, KvTx, StoreSpec } from "./kv";
export { memoryKv, openIndexedKv, Serial } from "./kv";
export * from "./refresh";
