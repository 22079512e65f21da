export function loaderSource(): string;
export function minifiedLoader(): string;
export function checkLoaderFile(): string;
