import { service, type Place } from "./services";

/** A go target: "design/" or "f/" with a cloud file id, or a place of the app's catalogue. */
export function parsePlace(text: string): Place | null {
  const trimmed = text.trim().replace(/^\/+|\/+$/g, "");
  const design = /^(?:design|f)\/(.*)$/i.exec(trimmed);
  if (design) return /^[A-Za-z0-9_-]+$/.test(design[1]) ? { kind: "design", fileId: design[1] } : null;
  const id = service("catalogPlace")?.(trimmed.toLowerCase());
  return id ? { kind: "catalog", id } : null;
}
