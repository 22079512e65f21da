declare module "virtual:plovik-shader-library" {
  export const loadShaderLibrary: () => Promise<typeof import("@paper-design/shaders")>;
}
