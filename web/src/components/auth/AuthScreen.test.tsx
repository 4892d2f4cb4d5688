import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../stores/authStore";
import { AuthScreen, checkForm, codeInput } from "./AuthScreen";

afterEach(() => cleanup());

const form = (f: Partial<{ email: string; password: string; confirm: string; code: string }>) => ({ email: "", password: "", confirm: "", code: "", ...f });

describe("sign-in screen", () => {
  it.each([
    ["signin", "form", form({ email: " " , password: "x" }), "Please enter your email and password."],
    ["signup", "form", form({ email: "a@b.c", password: "12345", confirm: "12345" }), "Password must be at least 6 characters."],
    ["signup", "form", form({ email: "a@b.c", password: "123456", confirm: "123457" }), "Passwords do not match."],
    ["forgot", "form", form({}), "Please enter your email address."],
    ["signup", "code", form({ code: "123" }), "Please enter the 6-digit code from your email."],
    ["forgot", "code", form({ code: "123456", password: "abc", confirm: "abc" }), "Password must be at least 6 characters."],
    ["signin", "form", form({ email: "a@b.c", password: "x" }), null],
  ] as const)("%s %s checks", (mode, step, f, expected) => {
    expect(checkForm(mode, step, f)).toBe(expected);
  });

  it("keeps digits only and six of them in a code field", () => {
    expect(codeInput("12ab34567")).toBe("123456");
  });

  it("refuses a five-character sign-up password without a request", () => {
    const signup = vi.spyOn(useAuthStore.getState(), "signup");
    useAuthStore.setState({ isLoading: false, isInitializing: false, error: null });
    render(<AuthScreen />);
    fireEvent.click(screen.getByRole("tab", { name: "Sign Up" }));
    const [email, password, confirm] = [...document.querySelectorAll("input")] as HTMLInputElement[];
    fireEvent.change(email!, { target: { value: "a@b.c" } });
    fireEvent.change(password!, { target: { value: "12345" } });
    fireEvent.change(confirm!, { target: { value: "12345" } });
    fireEvent.click(screen.getByRole("button", { name: "Create Account" }));
    expect(screen.getByRole("alert").textContent).toBe("Password must be at least 6 characters.");
    expect(signup).not.toHaveBeenCalled();
    expect(screen.getAllByTitle(/^Continue with /).map((b) => b.title)).toEqual([
      "Continue with Google",
      "Continue with Microsoft",
      "Continue with Facebook",
      "Continue with Apple",
      "Continue with LinkedIn",
      "Continue with X",
    ]);
  });
});
