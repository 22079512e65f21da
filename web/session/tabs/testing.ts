// For tests of the tab store and what shows it: back to a window with only the Home tab.

import { clearReopenStack, closeTab, designTabs, HOME_TAB, tabProblems, tabsLoading, tabStore } from "./store";

/** Closes every design tab and forgets the reopen stack and the problem marks. */
export function resetTabs(): void {
  for (const tab of designTabs()) closeTab(tab.id);
  tabStore.setState({ tabs: [HOME_TAB], activeId: HOME_TAB.id });
  clearReopenStack();
  tabProblems.setState({}, true);
  tabsLoading.setState(new Set(), true);
}
