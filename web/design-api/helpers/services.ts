// The addresses of the public services the asset helpers use, each a setting of the build.

const env = (import.meta as { env?: Record<string, string | undefined> }).env ?? {};

/** The brand-logo service (svgl): its list of logos, each with the addresses of its SVG files. */
export const logoServiceAddress: string = env.VITE_PLOVIK_LOGO_SERVICE_URL ?? "https://api.svgl.app";

/** The openly licensed photo service (Openverse). */
export const photoServiceAddress: string = env.VITE_PLOVIK_PHOTO_SERVICE_URL ?? "https://api.openverse.org/v1";
