/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_STORE_PREFIX?: string;
  readonly VITE_WEB_DSN?: string;
  readonly VITE_APP_ENV?: string;
}
