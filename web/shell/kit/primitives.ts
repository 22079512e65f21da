// The behaviour primitives every screen builds on; the kit styles them where it is used.
export { Dialog } from "@base-ui-components/react/dialog";
export { AlertDialog } from "@base-ui-components/react/alert-dialog";
export { Menu } from "@base-ui-components/react/menu";
export { Menubar } from "@base-ui-components/react/menubar";
export { Select } from "@base-ui-components/react/select";
export { Switch } from "@base-ui-components/react/switch";
export { Slider } from "@base-ui-components/react/slider";
export { Tooltip } from "@base-ui-components/react/tooltip";
export { Progress } from "@base-ui-components/react/progress";
export { ContextMenu } from "@base-ui-components/react/context-menu";
