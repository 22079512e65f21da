import "./index.css";
import { boot } from "./boot";
import { installTabs } from "../session/tabs/install";

installTabs();
boot();
