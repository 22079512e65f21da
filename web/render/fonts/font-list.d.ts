declare module "virtual:plovik-font-list" {
  /** One line per family of the online catalogue: "family:flags:category:axes". */
  const list: string;
  export default list;
}
declare module "wawoff2/decompress.js" {
  const decompress: (bytes: Uint8Array) => Promise<Uint8Array>;
  export default decompress;
}
