/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { vendorPack } from "./document/runtime/vendor-pack.mjs";
import { fontAssets } from "./render/fonts/assets.mjs";
import { shaderPack } from "./document/runtime/shaders-pack.mjs";

export default defineConfig({
  plugins: [react(), tailwindcss(), vendorPack(), shaderPack(), fontAssets()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
    environment: "node",
    // CI runs every suite at once on two cores: first renders and browser starts need room.
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // The class engine loads Tailwind's own style sheets as text (`?raw`).
    css: { include: [/[\\/]tailwindcss[\\/][^\\/]+\.css/] },
  },
});
