// The editor frame's own texts.

export const EDITOR_TEXTS = {
  editor: "Design editor",
  properties: "Design properties",
  resize: "Resize the properties panel",
  tools: "Tools",
  layers: "Layers",
  chat: "Chat",
  leftTabs: "Sidebar",
  components: "Components",
  icons: "Icons",
  code: "Code",
  versions: "Versions",
  selectionColours: "Selection colours",
  tokens: "Tokens",
  export: "Export",
  proposals: "Proposals",
  openDesign: "Open design",
  openHint: "open a design file",
  saveDesign: "Save design",
  saveHint: "save the changes to the design",
  componentsHint: "insert a component",
  iconsHint: "insert an icon",
  preview: "Preview",
  codeHint: "show the design as TSX",
  present: "Present",
  presentHint: "show the frames one at a time",
  leavePreview: "Leave preview to use tools",
  moreShapesHint: ". Hold or right-click for more shapes",
  moreShapes: "More shapes",
  zoom: "Zoom",
  zoomHint: "click to type a zoom level",
  zoomLevel: "Zoom level",
  zoomRefused: "Type a zoom level, such as 150%",
} as const;

/** What a panel that a later part of the editor brings shows in its place. */
export const notYet = (title: string) => `${title} is not available yet.`;
export const closeLabel = (title: string) => `Close ${title}`;
