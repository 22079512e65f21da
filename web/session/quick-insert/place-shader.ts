// A shader layer from quick insert: the shader's TSX read into the component under the
// point, or into a new frame, by the one placement rule of new layers.

import { parseFragment } from "../../document/tsx";
import { shaderKind } from "../../document/shaders/specs";
import { shaderTsx } from "../../document/shaders/edits";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { insert, type Inserted } from "../drawing";
import { newComponent } from "./place-icon";

/** The size "h-60 w-80" gives the new shader. */
export const SHADER_SIZE = { width: 320, height: 240 };
export const SHADER_UNREADABLE = "The shader could not be read";

export function placeShaderAt(ctx: TabContext, kind: string, at: Point): Inserted | null {
  const spec = shaderKind(kind);
  if (!spec) throw new Error(`There is no shader named ${kind}.`);
  const scale = ctx.ui.getState().viewport.scale;
  return insert(ctx, {
    name: "Shader",
    label: `Add ${spec.label}`,
    box: { x: at.x, y: at.y, width: SHADER_SIZE.width * scale, height: SHADER_SIZE.height * scale },
    size: { ...SHADER_SIZE },
    build: (_size, place, _engine, doc) => {
      const withComponent = doc.components.has(place.component) ? doc : { ...doc, components: new Map([...doc.components, [place.component, newComponent(place.component)]]) };
      const read = parseFragment(shaderTsx(kind), { doc: withComponent, component: place.component, parentId: place.parentId });
      if (read.rootId === null || read.nodes.length === 0) throw new Error(read.diagnostics[0]?.message ?? SHADER_UNREADABLE);
      return read.nodes;
    },
  });
}
