// The shader script of a written design page: it defines the shader element in the page, which
// takes its library from where this build of the script says (the pinned address, or its own copy).
import { loadShaderLibrary } from "virtual:plovik-shader-library";
import { defineShaderElement } from "./shader-element";

defineShaderElement(window, loadShaderLibrary);
