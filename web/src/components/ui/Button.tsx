import { type ButtonHTMLAttributes, forwardRef } from "react";

export type ButtonVariant = "primary" | "secondary" | "link" | "toggle" | "icon";
export type ButtonSize = "xs" | "sm" | "md" | "lg";
export type ButtonIntent = "lookatme" | "danger" | "warning" | "success" | "nav" | "tab";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  active?: boolean;
  intent?: ButtonIntent;
  highlight?: boolean;
}

// Intents each variant defines; any other intent leaves the variant's own colours.
const INTENTS: Record<ButtonVariant, readonly ButtonIntent[]> = {
  primary: ["lookatme", "danger", "warning", "success"],
  secondary: ["lookatme", "danger", "warning", "success"],
  link: ["danger", "warning", "success"],
  icon: ["danger", "warning", "success"],
  toggle: ["nav", "tab"],
};

export function buttonClasses({
  variant = "primary",
  size = "md",
  active,
  intent,
  highlight = false,
  className,
}: Pick<ButtonProps, "variant" | "size" | "active" | "intent" | "highlight" | "className">): string {
  const classes = ["ui-btn", `ui-btn-${variant}`, `ui-btn-${size}`];
  if (intent && INTENTS[variant].includes(intent)) classes.push(`ui-intent-${intent}`);
  if (variant === "toggle" && active) classes.push("ui-btn-active");
  if (highlight) classes.push("ui-btn-highlight");
  if (className) classes.push(className);
  return classes.join(" ");
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "primary", size = "md", active, intent, highlight, className, type = "button", ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={buttonClasses({ variant, size, active, intent, highlight, className })}
      {...(variant === "toggle" ? { "data-active": active ? "true" : "false" } : {})}
      {...rest}
    />
  );
});
