import { useEffect, useState, type ReactNode } from "react";

/** Shows its content only after a delay, so that quick loads never flash a placeholder. */
export function Delayed({ ms = 300, children }: { ms?: number; children: ReactNode }) {
  const [shown, setShown] = useState(ms <= 0);
  useEffect(() => {
    if (ms <= 0) return;
    const timer = setTimeout(() => setShown(true), ms);
    return () => clearTimeout(timer);
  }, [ms]);
  return shown ? <>{children}</> : null;
}
