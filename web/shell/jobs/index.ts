export { isJobVisible, jobStore, removeJob, runJob, showHiddenJobs, updateJob, followJobBadge, type Job, type JobContext, type JobOptions } from "./store";
export { notifyIfBackground } from "./notify";
export { JobsPanel } from "./panel";
