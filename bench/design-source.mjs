// Loads the TypeScript benchmark through Vite's module runner, which the page build
// already depends on, so no separate TypeScript runner is needed.
const web = new URL("../web/", import.meta.url);
const { runnerImport } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { module } = await runnerImport(new URL("../bench/design-source.ts", import.meta.url).pathname, {
  root: new URL(".", web).pathname,
  configFile: false,
  logLevel: "error",
});
await module.main();
