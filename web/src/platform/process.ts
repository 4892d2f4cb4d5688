import { invokePlugin } from "./bridge";

export const exitApp = (code = 0) => invokePlugin<void>("process", "exit", { code });

export const relaunch = () => invokePlugin<void>("process", "restart");
