import "./shell/demo/start";
import "./shell/index.css";
import { boot } from "./shell/boot";
import { installTabs } from "./session/tabs/install";
import { installHome } from "./shell/home/install";
import { installDesignApi } from "./design-api/install";
import { installAgentSessions } from "./agents/sessions/install";
import { installInterop } from "./interop/install";
import { installRender } from "./render/install";

installTabs();
installHome();
installDesignApi();
installAgentSessions();
installInterop();
installRender();
boot();
