import { X } from "lucide-react";
import { type FormEvent, useEffect, useRef, useState } from "react";
import { create } from "zustand";
import { openUrl } from "../../platform";
import { appConfig } from "../../platform/config";
import { OAUTH_PROVIDERS, useAuthStore } from "../../stores/authStore";
import { APP_VERSION } from "../../services/appVersion";
import { BrandIcon2 } from "../BrandIcon2";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { SocialLoginButton } from "./SocialLoginButton";
import "./auth.css";

/** Whether the sign-in screen is shown; it opens from the notices of AI features that need an account. */
export const useAuthScreenStore = create<{ open: boolean; show(): void; hide(): void }>()((set) => ({
  open: false,
  show: () => set({ open: true }),
  hide: () => set({ open: false }),
}));

type Mode = "signin" | "signup" | "forgot";
const MIN_PASSWORD = 6;

/** Digits only, at most six. */
export const codeInput = (text: string) => text.replace(/\D/g, "").slice(0, 6);

/** The screen's own check of a form, first fault wins; null when it may be sent. */
export function checkForm(mode: Mode, step: "form" | "code", f: { email: string; password: string; confirm: string; code: string }): string | null {
  if (mode === "signin") return !f.email.trim() || !f.password ? "Please enter your email and password." : null;
  if (mode === "signup" && step === "form") {
    if (!f.email.trim() || !f.password) return "Please enter your email and password.";
    if (f.password.length < MIN_PASSWORD) return "Password must be at least 6 characters.";
    if (f.password !== f.confirm) return "Passwords do not match.";
    return null;
  }
  if (mode === "forgot" && step === "form") return f.email.trim() ? null : "Please enter your email address.";
  if (f.code.length !== 6) return "Please enter the 6-digit code from your email.";
  if (mode === "forgot") {
    if (f.password.length < MIN_PASSWORD) return "Password must be at least 6 characters.";
    if (f.password !== f.confirm) return "Passwords do not match.";
  }
  return null;
}

export function AuthScreenMount() {
  const open = useAuthScreenStore((s) => s.open);
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const dialog = useRef<HTMLDialogElement>(null);
  const shown = open && !signedIn;
  useEffect(() => {
    if (open && signedIn) useAuthScreenStore.getState().hide();
  }, [open, signedIn]);
  // A modal dialog of its own, so the screen lies above any dialog it was opened from.
  useEffect(() => {
    const el = dialog.current;
    if (!el) return;
    if (shown && !el.open) el.showModal();
    else if (!shown && el.open) el.close();
  }, [shown]);
  const hide = () => useAuthScreenStore.getState().hide();
  return (
    <dialog
      ref={dialog}
      className="auth-dialog"
      onCancel={(event) => {
        event.preventDefault();
        hide();
      }}
    >
      {shown && <AuthScreen onClose={hide} />}
    </dialog>
  );
}

export function AuthScreen({ onClose }: { onClose?: () => void }) {
  const auth = useAuthStore();
  const [mode, setMode] = useState<Mode>("signin");
  const [step, setStep] = useState<"form" | "code">("form");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [code, setCode] = useState("");
  const [localError, setLocalError] = useState<string | null>(null);
  const [resent, setResent] = useState(false);

  useEffect(() => {
    if (!resent) return;
    const timer = setTimeout(() => setResent(false), 5000);
    return () => clearTimeout(timer);
  }, [resent]);

  const switchMode = (next: Mode) => {
    setMode(next);
    setStep("form");
    setLocalError(null);
    setCode("");
    auth.clearError();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const fault = checkForm(mode, step, { email, password, confirm, code });
    setLocalError(fault);
    if (fault) return;
    const address = email.trim();
    if (mode === "signin") await auth.login(address, password);
    else if (mode === "signup" && step === "form") {
      if (await auth.signup(address, password)) {
        setEmail(address);
        setStep("code");
      }
    } else if (mode === "signup") await auth.verifySignupOtp(address, code);
    else if (step === "form") {
      await auth.sendResetOtp(address);
      setEmail(address);
      setStep("code");
      setPassword("");
      setConfirm("");
    } else await auth.verifyResetOtp(address, code, password);
  };

  const resend = async () => {
    if (mode === "signup") await auth.resendSignupOtp(email);
    else await auth.sendResetOtp(email);
    setResent(true);
  };

  const social = async (provider: (typeof OAUTH_PROVIDERS)[number]["id"]) => {
    setLocalError(null);
    auth.clearError();
    const failure = await auth.startSocialSignIn(provider);
    if (failure && !useAuthStore.getState().isAuthenticated) setLocalError(failure);
  };

  const site = `https://${appConfig().webSiteHost}`;
  const banner = localError ?? (mode === "forgot" && step === "form" ? null : auth.error);
  const busy = auth.isLoading && !auth.isInitializing;
  const codeStep = step === "code";
  const button =
    mode === "signin"
      ? ["Sign In", "Please wait…"]
      : mode === "signup"
        ? codeStep
          ? ["Verify & Sign In", "Verifying…"]
          : ["Create Account", "Please wait…"]
        : codeStep
          ? ["Reset Password", "Resetting…"]
          : ["Send Reset Code", "Please wait…"];

  return (
    <div className="auth-screen" role="dialog" aria-label="Sign in">
      {onClose && (
        <Button variant="icon" className="auth-close" aria-label="Close" title="Close" onClick={onClose}>
          <X size={16} />
        </Button>
      )}
      <div className="auth-head">
        <BrandIcon2 size={64} />
        <div className="auth-product">Proselane</div>
        <div className="auth-welcome">{mode === "forgot" ? "Password reset" : "Welcome"}</div>
      </div>
      <form className="auth-card" onSubmit={(e) => void submit(e)}>
        {mode === "forgot" ? (
          <h2>Reset your password</h2>
        ) : (
          <div className="auth-tabs" role="tablist">
            <button type="button" role="tab" aria-selected={mode === "signin"} onClick={() => switchMode("signin")}>Sign In</button>
            <button type="button" role="tab" aria-selected={mode === "signup"} onClick={() => switchMode("signup")}>Sign Up</button>
          </div>
        )}
        {banner && <div className="error-banner" role="alert">{banner}</div>}
        {codeStep ? (
          <>
            <p>
              {mode === "signup" ? "We sent a 6-digit code to " : "We sent a reset code to "}
              <strong>{email}</strong>.
            </p>
            <label className="field-label">
              {mode === "signup" ? "Verification Code" : "Reset Code"}
              <Input
                className="auth-code"
                inputMode="numeric"
                autoComplete="one-time-code"
                placeholder="000000"
                value={code}
                onChange={(e) => setCode(codeInput(e.target.value))}
              />
            </label>
            {mode === "forgot" && (
              <>
                <label className="field-label">
                  New Password
                  <Input type="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
                </label>
                <label className="field-label">
                  Confirm New Password
                  <Input type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
                </label>
              </>
            )}
          </>
        ) : (
          <>
            {mode === "forgot" && <p>Enter the email address for your account and we’ll send a reset code.</p>}
            <label className="field-label">
              Email
              <Input type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
            </label>
            {mode !== "forgot" && (
              <label className="field-label">
                Password
                <Input
                  type="password"
                  autoComplete={mode === "signin" ? "current-password" : "new-password"}
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
              </label>
            )}
            {mode === "signup" && (
              <label className="field-label">
                Confirm Password
                <Input type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
              </label>
            )}
          </>
        )}
        <Button type="submit" variant="primary" disabled={busy || (codeStep && code.length !== 6)}>
          {busy ? button[1] : button[0]}
        </Button>
        {mode === "signin" && (
          <Button variant="link" type="button" onClick={() => switchMode("forgot")}>Forgot password?</Button>
        )}
        {codeStep && (
          <Button variant="link" type="button" disabled={busy} onClick={() => void resend()}>
            {resent ? "Code resent" : "Resend code"}
          </Button>
        )}
        {mode === "signup" && codeStep && (
          <Button variant="link" type="button" onClick={() => setStep("form")}>Use a different email</Button>
        )}
        {mode === "forgot" && (
          <Button variant="link" type="button" onClick={() => switchMode("signin")}>Back to Sign In</Button>
        )}
        {mode !== "forgot" && !codeStep && (
          <div className="auth-social">
            <div className="auth-divider">or continue with</div>
            <div className="auth-social-buttons">
              {OAUTH_PROVIDERS.map((p) => (
                <SocialLoginButton key={p.id} provider={p.id} label={p.label} iconOnly disabled={busy} onClick={() => void social(p.id)} />
              ))}
            </div>
          </div>
        )}
        {mode === "signup" && !codeStep && (
          <p className="auth-legal">
            By creating an account you agree to our{" "}
            <a onClick={() => void openUrl(`${site}/terms`).catch(() => {})}>Terms of Service</a> and{" "}
            <a onClick={() => void openUrl(`${site}/privacy`).catch(() => {})}>Privacy Policy</a>.
          </p>
        )}
      </form>
      <div className="auth-version">v{APP_VERSION}</div>
    </div>
  );
}
