import type { Plugin } from "vite";

export const SHADERS_PACK_FILE: string;
export function buildShaderScript(form: "cdn" | "offline"): Promise<string>;
export function checkShaderScript(): Promise<string>;
export function shaderPack(): Plugin;
