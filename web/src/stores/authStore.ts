// The account session. Sign-in comes with the service client of a later issue; this build
// has no account, and a sign-in callback is accepted only for a sign-in this program started.
import { create } from "zustand";
import { onOpenUrl, setWindowFocus } from "../platform";

interface AuthState {
  isAuthenticated: boolean;
  /** Nonce of the sign-in this program started in the browser; null while none is pending. */
  pendingSignInNonce: string | null;
  initialize(): Promise<void>;
  logout(): Promise<void>;
  handleOAuthCallback(accessToken: string, refreshToken: string, nonce: string | null): Promise<boolean>;
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  isAuthenticated: false,
  pendingSignInNonce: null,
  async initialize() {},
  async logout() {
    set({ isAuthenticated: false });
  },
  async handleOAuthCallback(_accessToken, _refreshToken, nonce) {
    const pending = get().pendingSignInNonce;
    if (!pending || nonce !== pending) {
      console.warn("[DeepLink] Sign-in callback dropped: no sign-in was started by this program");
      return false;
    }
    // Completing the sign-in is the service client's; none exists in this build.
    set({ pendingSignInNonce: null });
    return false;
  },
}));

let registered: Promise<(() => void) | null> | null = null;

/** Listens once for deep links; a sign-in callback goes to the account store. */
export function initDeepLinkHandler(): Promise<(() => void) | null> {
  registered ??= onOpenUrl((urls) => {
    for (const text of urls) handleDeepLink(text);
  }).catch((error) => {
    console.warn("[DeepLink] Deep link plugin not available:", error);
    return null;
  });
  return registered;
}

export function handleDeepLink(text: string): void {
  let url: URL;
  try {
    url = new URL(text);
  } catch (error) {
    console.error("[DeepLink] Failed to parse deep link:", error);
    return;
  }
  if (url.host !== "auth" || url.pathname !== "/callback") {
    console.debug("[DeepLink] Ignored deep link:", text);
    return;
  }
  const access = url.searchParams.get("access_token");
  const refresh = url.searchParams.get("refresh_token");
  if (!access || !refresh) {
    console.warn("[DeepLink] Sign-in callback without tokens dropped");
    return;
  }
  useAuthStore
    .getState()
    .handleOAuthCallback(access, refresh, url.searchParams.get("state"))
    .then((signedIn) => {
      if (signedIn) setWindowFocus().catch(() => {});
    });
}
