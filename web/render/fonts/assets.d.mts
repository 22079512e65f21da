import type { Plugin } from "vite";

export const SHIPPED_FACES: Record<string, string>;
export function fontListLines(): string[];
export function fontAssets(): Plugin;
