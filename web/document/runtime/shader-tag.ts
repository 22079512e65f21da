// The tag of shader layers, in the page and on the canvas.
export const SHADER_TAG = "plovik-shader";
