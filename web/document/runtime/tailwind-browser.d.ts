// The Tailwind CSS browser build, wrapped by the vendor pack's build so that it runs when called.
declare module "virtual:plovik-tailwind-browser" {
  const startTailwind: () => void;
  export default startTailwind;
}
