// Shader layers on the canvas: the shader element defined in the canvas frame's window with
// the library from the app's own bundle, and the one pause switch of the page.

import { createStore } from "zustand/vanilla";
import { defineShaderElement, type ShaderLibrary } from "../../document/runtime/shader-element";

/** Whether shaders on the canvas stand still; one switch for every canvas of the page. */
export const shaderPause = createStore<{ paused: boolean }>(() => ({ paused: false }));

export function toggleShaderPause(): void {
  shaderPause.setState({ paused: !shaderPause.getState().paused });
}

const loadLibrary = (): Promise<ShaderLibrary> => import("@paper-design/shaders");

/** Defines the shader element in the window, applies the pause switch and follows it; returns the unsubscribe. */
export function followShaderPause(win: Window): () => void {
  const control = defineShaderElement(win, loadLibrary);
  control.setPaused(shaderPause.getState().paused);
  return shaderPause.subscribe((state, before) => {
    if (state.paused !== before.paused) control.setPaused(state.paused);
  });
}
