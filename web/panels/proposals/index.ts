export { ProposalsPanel, ProposalsSection, useProposals } from "./proposals-panel";
