import type { Plugin } from "vite";

export const VENDOR_PACK_FILE: string;
export function buildVendorPack(): Promise<string>;
export function vendorPack(): Plugin;
export function inlineSafe(code: string): string;
