const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 86_400_000;

const formatters = new Map<string, Intl.RelativeTimeFormat>();

/** "2 hr. ago", "yesterday", "now": the time before `now` in its largest whole unit; the future is now. */
export function relativeTime(time: number | Date, now: number | Date = Date.now(), style: Intl.RelativeTimeFormatStyle = "short"): string {
  let format = formatters.get(style);
  if (!format) {
    format = new Intl.RelativeTimeFormat("en", { numeric: "auto", style });
    formatters.set(style, format);
  }
  const elapsed = Math.max(0, Number(now) - Number(time));
  if (elapsed >= DAY) return format.format(-Math.floor(elapsed / DAY), "day");
  if (elapsed >= HOUR) return format.format(-Math.floor(elapsed / HOUR), "hour");
  if (elapsed >= MINUTE) return format.format(-Math.floor(elapsed / MINUTE), "minute");
  return format.format(-Math.floor(elapsed / SECOND), "second");
}

type Listener = () => void;

function createMinuteClock() {
  const listeners = new Set<Listener>();
  const floor = () => Math.floor(Date.now() / MINUTE) * MINUTE;
  let value = floor();
  let timer: ReturnType<typeof setInterval> | null = null;
  return {
    get: () => (timer === null ? floor() : value),
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      if (timer === null) {
        value = floor();
        timer = setInterval(() => {
          value = floor();
          for (const l of [...listeners]) l();
        }, MINUTE);
      }
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0 && timer !== null) {
          clearInterval(timer);
          timer = null;
        }
      };
    },
  };
}

/** The current time to the minute; relative times on cards re-render from it. */
export const minuteClock = createMinuteClock();
