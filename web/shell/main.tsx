import "./index.css";
import { boot } from "./boot";
import { installTabs } from "../session/tabs/install";
import { installHome } from "./home/install";

installTabs();
installHome();
boot();
