// The Home tab: making and opening designs, and the designs recovered after a crash.
export { HomeScreen, HOME_TEXTS } from "./home-screen";
export { RecoveredDesigns } from "./recovered-designs";
export * from "./recovered";
export { installHome } from "./install";
