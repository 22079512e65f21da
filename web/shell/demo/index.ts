export { chooseDemoKind, DEMO_KIND_KEY, demoKindOfPage, type DemoKind } from "./kind";
export { installMockMode } from "./install";
export { CANNED_BACKEND, DEMO_ORIGINS, demoFetch } from "./backend";
export { CANNED_HOST } from "./fake-host";
export { freezeTimeAndRandom, mulberry32 } from "./freeze";
