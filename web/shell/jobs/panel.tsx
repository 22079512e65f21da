import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { EyeOff, X } from "lucide-react";
import { Button } from "../kit/button";
import { Icon } from "../kit/icon";
import { jobStore, showHiddenJobs, type Job } from "./store";

export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  if (total < 60) return `${total} s`;
  return `${Math.floor(total / 60)} min ${total % 60} s`;
}

export function jobHint(job: Job, now: number): string {
  const steps = job.steps.length >= 2 ? `Step ${job.step + 1} of ${job.steps.length}, ` : "";
  return steps + formatElapsed(now - job.startedAt);
}

export function jobDetail(job: Job): string {
  if (job.status === "failed") return job.error || "The job stopped.";
  return job.steps[job.step] ?? "";
}

function JobCard({ job, now }: { job: Job; now: number }) {
  const failed = job.status === "failed";
  const percent = (job.step / Math.max(1, job.steps.length)) * 100;
  return (
    <div role={failed ? "alert" : "status"} data-job-id={job.id} className="flex w-72 flex-col gap-1.5 rounded-lg border border-neutral-800 bg-neutral-900 p-3 text-neutral-100 shadow-lg">
      <div className="flex items-start gap-2">
        <span className="min-w-0 flex-1 truncate text-sm font-medium">{job.title}</span>
        <button
          type="button"
          aria-label={failed ? `Dismiss ${job.title}` : `Hide ${job.title}`}
          title={failed ? "Dismiss" : "Hide. The job keeps running."}
          onClick={failed ? job.dismiss : job.hide}
          className="text-neutral-400 hover:text-neutral-100"
        >
          <Icon icon={failed ? X : EyeOff} />
        </button>
      </div>
      <span className={failed ? "text-xs text-red-300" : "text-xs text-neutral-300"}>{jobDetail(job)}</span>
      <span className="text-[11px] text-neutral-500">{jobHint(job, now)}</span>
      {failed ? null : (
        <div className="h-1 overflow-hidden rounded bg-neutral-800" role="presentation">
          <div data-progress={percent} className="h-full bg-sky-500 transition-[width]" style={{ width: `${percent}%` }} />
        </div>
      )}
      <div className="flex justify-end gap-2">
        {failed && job.retry ? (
          <Button size="xs" variant="secondary" onClick={job.retry}>
            Retry
          </Button>
        ) : null}
        {failed ? (
          <Button size="xs" variant="ghost" onClick={job.dismiss}>
            Dismiss
          </Button>
        ) : (
          <Button size="xs" variant="ghost" onClick={job.cancel}>
            Cancel
          </Button>
        )}
      </div>
    </div>
  );
}

/** The visible jobs in the bottom-left corner, newest at the bottom. */
export function JobsPanel() {
  const jobs = useStore(jobStore, (s) => s.jobs);
  const visible = jobs.filter((j) => j.visible);
  const shown = visible.filter((j) => !j.hidden);
  const hiddenCount = visible.length - shown.length;
  const [now, setNow] = useState(() => Date.now());
  const ticking = shown.some((j) => j.status === "running");
  useEffect(() => {
    if (!ticking) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [ticking]);
  if (visible.length === 0) return null;
  const chip = hiddenCount === 1 ? "1 hidden job" : `${hiddenCount} hidden jobs`;
  return (
    <section aria-label="Jobs" className="fixed bottom-4 left-4 z-40 flex flex-col items-start gap-2">
      {hiddenCount > 0 ? (
        <button type="button" title="Show hidden jobs" aria-label={`${chip}. Show them`} onClick={showHiddenJobs} className="rounded-full border border-neutral-700 bg-neutral-900 px-2.5 py-1 text-xs text-neutral-300 hover:bg-neutral-800">
          {chip}
        </button>
      ) : null}
      {shown.map((job) => (
        <JobCard key={job.id} job={job} now={now} />
      ))}
    </section>
  );
}
