// The inspector's style sections of an element.
export { LayoutSection } from "./layout-section";
export { SizeSection } from "./size-section";
export { PositionSection, AppearanceSection, BorderSection, RadiusFields } from "./box-sections";
export { EffectsSection } from "./effects-section";
export { TextureSection } from "./texture-section";
