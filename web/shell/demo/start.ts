// The first module the page loads: a demo chosen for this page is in place before any other module
// reads the clock, the random source, local storage or the host's bridge.

import { demoKind } from "../env";
import { installMockMode } from "./install";

installMockMode(demoKind);
