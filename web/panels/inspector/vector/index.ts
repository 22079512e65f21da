// The sections of layers inside an svg graphic, styled by SVG attributes.
export { VectorAppearanceSection, VectorFillSection, VectorPositionSection, VectorStrokeSection, VectorTextSection } from "./sections";
