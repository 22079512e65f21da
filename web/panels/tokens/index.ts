export { TokenNameDialog, tokenDialogTitle, TOKEN_NAME_TEXTS } from "./token-name-dialog";
