// The account session: sign-in with e-mail and password or a social provider, 6-digit codes,
// token refresh for the service client, start-up restore and sign-out. The session record
// lives only in the platform's credential store.
import { create } from "zustand";
import { deleteCredential, getCredential, onOpenUrl, openUrl, setCredential, setWindowFocus } from "../platform";
import { appConfig } from "../platform/config";
import { apiRequest, isBareStatusError, registerSessionHooks, type ServiceError, setAuthToken } from "../services/api/apiClient";
import { errorMessage } from "../platform/errors";
import { flushPendingEdits } from "./unsavedWork";

export interface AuthUser {
  id: string | null;
  email: string;
}

export const OAUTH_PROVIDERS = [
  { id: "google", label: "Google" },
  { id: "azure", label: "Microsoft" },
  { id: "facebook", label: "Facebook" },
  { id: "apple", label: "Apple" },
  { id: "linkedin_oidc", label: "LinkedIn" },
  { id: "x", label: "X" },
] as const;
export type OAuthProviderId = (typeof OAUTH_PROVIDERS)[number]["id"];

/** The authenticated request outside "/api/v1/auth/" that confirms a session. */
export const ACCOUNT_STATUS_PATH = "/api/v1/account";
export const SOCIAL_SIGN_IN_TIMEOUT_MS = 120_000;
export const RELAY_POLL_MS = 2_000;

const CREDENTIAL_SERVICE = "proselane";
const SESSION_ACCOUNT = "auth";

interface StoredSession {
  user: AuthUser | null;
  accessToken: string | null;
  refreshToken: string | null;
}

interface TokenAnswer {
  user_id?: string;
  email?: string;
  access_token?: string;
  refresh_token?: string;
}

interface AuthState {
  user: AuthUser | null;
  accessToken: string | null;
  refreshToken: string | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  isInitializing: boolean;
  error: string | null;
  pendingSocialSignIn: boolean;
  /** Nonce of the social sign-in this program started; a callback must carry it back. */
  pendingSignInNonce: string | null;
  initialize(): Promise<void>;
  login(email: string, password: string): Promise<boolean>;
  signup(email: string, password: string): Promise<boolean>;
  verifySignupOtp(email: string, token: string): Promise<boolean>;
  resendSignupOtp(email: string): Promise<boolean>;
  sendResetOtp(email: string): Promise<boolean>;
  verifyResetOtp(email: string, token: string, newPassword: string): Promise<boolean>;
  handleOAuthCallback(accessToken: string, refreshToken: string, nonce?: string | null): Promise<boolean>;
  startSocialSignIn(provider: OAuthProviderId): Promise<string | null>;
  refresh(tokenOverride?: string): Promise<boolean>;
  logout(): Promise<void>;
  persist(): Promise<void>;
  clearError(): void;
  getOAuthUrl(provider: OAuthProviderId, nonce?: string): string;
}

/** The service's error as the author sees it: plain text, else its message, else the fallback. */
export function errorText(error: ServiceError | string | undefined, fallback: string): string {
  if (typeof error === "string" && error !== "") return error;
  if (isBareStatusError(error)) return fallback;
  if (error && typeof error === "object" && typeof error.message === "string" && error.message !== "") return error.message;
  return fallback;
}

async function readStored(): Promise<StoredSession | null> {
  const text = await getCredential(CREDENTIAL_SERVICE, SESSION_ACCOUNT);
  if (!text) return null;
  try {
    const parsed = JSON.parse(text) as Partial<StoredSession>;
    return { user: parsed.user ?? null, accessToken: parsed.accessToken ?? null, refreshToken: parsed.refreshToken ?? null };
  } catch {
    return null;
  }
}

async function deleteStored(): Promise<void> {
  await deleteCredential(CREDENTIAL_SERVICE, SESSION_ACCOUNT).catch((error) => console.warn("Failed to delete auth state:", error));
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export const useAuthStore = create<AuthState>()((set, get) => {
  /** The common end of the sign-ins that answer user_id and both tokens. */
  async function signIn(answer: TokenAnswer, email: string): Promise<boolean> {
    const user = { id: answer.user_id ?? null, email };
    setAuthToken(answer.access_token ?? null);
    set({
      user,
      accessToken: answer.access_token ?? null,
      refreshToken: answer.refresh_token ?? null,
      isAuthenticated: true,
      isLoading: false,
      error: null,
    });
    await get().persist();
    return true;
  }

  /** A form action: error cleared and busy, then the service's answer or the fallback message. */
  async function formAction(path: string, body: Record<string, string>, fallback: string, email: string | null): Promise<boolean> {
    set({ error: null, isLoading: true });
    const result = await apiRequest<TokenAnswer>(path, { method: "POST", body });
    if (!result.ok) {
      set({ error: errorText(result.error, fallback), isLoading: false });
      return false;
    }
    if (email === null) {
      set({ isLoading: false, error: null });
      return true;
    }
    return signIn(result, email);
  }

  return {
    user: null,
    accessToken: null,
    refreshToken: null,
    isAuthenticated: false,
    isLoading: true,
    isInitializing: true,
    error: null,
    pendingSocialSignIn: false,
    pendingSignInNonce: null,

    async initialize() {
      set({ isLoading: true, isInitializing: true, error: null });
      try {
        const stored = await readStored();
        if (!stored?.accessToken || !stored.refreshToken) {
          set({ isLoading: false });
          return;
        }
        await restore(stored);
      } catch {
        // A throwing credential store: try the record once more and keep what it holds.
        const stored = await readStored().catch(() => null);
        if (stored?.accessToken && stored.user) {
          setAuthToken(stored.accessToken);
          set({ user: stored.user, accessToken: stored.accessToken, refreshToken: stored.refreshToken, isAuthenticated: true, isLoading: false });
        } else set({ isLoading: false });
      } finally {
        set({ isInitializing: false });
      }

      async function restore(stored: StoredSession) {
        setAuthToken(stored.accessToken);
        set({ accessToken: stored.accessToken, refreshToken: stored.refreshToken });
        const status = await apiRequest<TokenAnswer>(ACCOUNT_STATUS_PATH);
        const newest = () => ({ accessToken: get().accessToken, refreshToken: get().refreshToken });
        if (status.ok) {
          set({
            user: stored.user ?? { id: status.user_id ?? null, email: status.email ?? "" },
            ...newest(),
            isAuthenticated: true,
            isLoading: false,
          });
          return;
        }
        const code = typeof status.error === "object" ? status.error.code : null;
        if (code === "network_error" || code === "timeout") {
          if (stored.user) set({ user: stored.user, ...newest(), isAuthenticated: true, isLoading: false });
          else set({ isLoading: false });
          return;
        }
        if (await get().refresh(get().refreshToken ?? undefined)) {
          set({ user: stored.user, isAuthenticated: true, isLoading: false });
          return;
        }
        setAuthToken(null);
        await deleteStored();
        set({ isLoading: false });
      }
    },

    async login(email, password) {
      set({ error: null, isLoading: true });
      const result = await apiRequest<TokenAnswer>("/api/v1/auth/login", { method: "POST", body: { email, password } });
      if (!result.ok) {
        let message = errorText(result.error, "Login failed. Please check your credentials.");
        const lowered = message.toLowerCase();
        if (lowered.includes("not confirmed") || lowered.includes("not verified")) {
          message = "Please verify your email before signing in. Check your inbox for your 6-digit verification code.";
        }
        set({ error: message, isLoading: false });
        return false;
      }
      return signIn(result, email);
    },

    signup: (email, password) => formAction("/api/v1/auth/signup", { email, password }, "Signup failed. Please try again.", null),
    verifySignupOtp: (email, token) => formAction("/api/v1/auth/verify-signup-otp", { email, token }, "Invalid code. Please try again.", email),
    verifyResetOtp: (email, token, newPassword) =>
      formAction("/api/v1/auth/verify-reset-otp", { email, token, new_password: newPassword }, "Invalid code. Please try again.", email),

    async resendSignupOtp(email) {
      // The answer is ignored so that the screen never tells whether an address has an account.
      await apiRequest("/api/v1/auth/resend-signup-otp", { method: "POST", body: { email } });
      return true;
    },

    async sendResetOtp(email) {
      set({ error: null, isLoading: true });
      await apiRequest("/api/v1/auth/send-reset-otp", { method: "POST", body: { email } });
      set({ isLoading: false });
      return true;
    },

    async handleOAuthCallback(accessToken, refreshToken, nonce) {
      const pending = get().pendingSignInNonce;
      if (nonce !== undefined && (!pending || nonce !== pending)) {
        console.warn("[DeepLink] Sign-in callback dropped: no sign-in was started by this program");
        return false;
      }
      set({ error: null, isLoading: true });
      setAuthToken(accessToken);
      set({ accessToken, refreshToken });
      const provisional: StoredSession = { user: { id: null, email: "" }, accessToken, refreshToken };
      await setCredential(CREDENTIAL_SERVICE, SESSION_ACCOUNT, JSON.stringify(provisional)).catch(() => {});
      const status = await apiRequest<TokenAnswer>(ACCOUNT_STATUS_PATH);
      if (!status.ok) {
        const message = errorText(status.error, "Unknown error");
        console.error("OAuth sign-in confirmation failed:", message);
        setAuthToken(null);
        set({ accessToken: null, refreshToken: null, error: `Sign-in failed: ${message}`, isLoading: false });
        await deleteStored();
        return false;
      }
      set({
        user: { id: status.user_id ?? null, email: status.email ?? "" },
        isAuthenticated: true,
        isLoading: false,
        error: null,
        pendingSignInNonce: null,
      });
      await get().persist();
      return true;
    },

    async startSocialSignIn(provider) {
      set({ error: null });
      const nonce = crypto.randomUUID();
      set({ pendingSocialSignIn: true, pendingSignInNonce: nonce });
      try {
        await openUrl(get().getOAuthUrl(provider, nonce));
        const started = Date.now();
        let tokens: TokenAnswer | null = null;
        while (Date.now() - started < SOCIAL_SIGN_IN_TIMEOUT_MS) {
          if (get().isAuthenticated) return null; // the deep link was faster
          const relay = await apiRequest<TokenAnswer>(`/api/v1/auth/token-relay/${nonce}`);
          if (relay.ok && relay.access_token) {
            tokens = relay;
            break;
          }
          await sleep(RELAY_POLL_MS);
        }
        if (!tokens) throw new Error("OAuth sign-in timed out. Please try again.");
        const ok = await get().handleOAuthCallback(tokens.access_token!, tokens.refresh_token ?? "", nonce);
        setWindowFocus().catch(() => {});
        if (!ok && !get().isAuthenticated) return get().error ?? "Sign in failed. Please try again.";
        return null;
      } catch (error) {
        if (get().isAuthenticated) return null;
        return errorMessage(error, "Sign in failed. Please try again.");
      } finally {
        set({ pendingSocialSignIn: false, pendingSignInNonce: null });
      }
    },

    async refresh(tokenOverride) {
      const token = tokenOverride ?? get().refreshToken;
      if (!token) return false;
      const result = await apiRequest<TokenAnswer>("/api/v1/auth/refresh", { method: "POST", body: { refresh_token: token } });
      if (!result.ok || !result.access_token) {
        void get().logout();
        return false;
      }
      setAuthToken(result.access_token);
      set({ accessToken: result.access_token, refreshToken: result.refresh_token ?? null, isAuthenticated: true, isLoading: false });
      await get().persist();
      return true;
    },

    async logout() {
      // The refresh token goes at once, so nothing started meanwhile refreshes (and signs out) again.
      set({ refreshToken: null });
      try {
        const { usePersistenceStore } = await import("./persistenceStore");
        if (usePersistenceStore.getState().projectHandle) {
          // The typing the editor still holds goes into the save too.
          await flushPendingEdits();
          await usePersistenceStore.getState().saveProject();
        }
      } catch (error) {
        console.error("Failed to save the project before sign-out:", error);
      }
      const signedOut = await apiRequest("/api/v1/auth/logout", { method: "POST", body: {} });
      if (!signedOut.ok) console.warn("Sign-out request failed:", signedOut.error);
      setAuthToken(null);
      set({ user: null, accessToken: null, refreshToken: null, isAuthenticated: false, isLoading: false, error: null });
      await deleteStored();
    },

    async persist() {
      const { user, accessToken, refreshToken } = get();
      await setCredential(CREDENTIAL_SERVICE, SESSION_ACCOUNT, JSON.stringify({ user, accessToken, refreshToken })).catch((error) =>
        console.warn("Failed to persist auth state", error),
      );
    },

    clearError: () => set({ error: null }),

    getOAuthUrl(provider, nonce) {
      const site = `https://${appConfig().webSiteHost}`;
      const scheme = appConfig().deepLinkScheme;
      return `${site}/auth/prepare?provider=${provider}&scheme=${scheme}${nonce ? `&nonce=${nonce}` : ""}`;
    },
  };
});

registerSessionHooks(async () => ({
  refresh: () => useAuthStore.getState().refresh(),
  logout: () => useAuthStore.getState().logout(),
  hasRefreshToken: () => useAuthStore.getState().refreshToken !== null,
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
  if (!useAuthStore.getState().pendingSocialSignIn) {
    console.warn("[DeepLink] Sign-in callback dropped: no sign-in was started by this program");
    return;
  }
  useAuthStore
    .getState()
    .handleOAuthCallback(access, refresh, url.searchParams.get("nonce") ?? url.searchParams.get("state"))
    .then((signedIn) => {
      if (signedIn) setWindowFocus().catch(() => {});
    });
}
