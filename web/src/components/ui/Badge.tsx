import type { CSSProperties, HTMLAttributes } from "react";

export type BadgeVariant = "default" | "pill" | "count" | "kbd";

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
  size?: "xs" | "sm";
}

function hasOwnColours(style: CSSProperties | undefined, className: string | undefined): boolean {
  if (style && (style.background || style.backgroundColor || style.color)) return true;
  return !!className && /(^|\s)(bg-|text-color-|badge-colour)/.test(className);
}

export function Badge({ variant = "default", size = "sm", className, style, ...rest }: BadgeProps) {
  const classes = ["ui-badge", `ui-badge-${variant}`, `ui-badge-${size}`];
  // A caller's own colour replaces the default colours entirely (key caps keep theirs).
  if (variant === "kbd" || !hasOwnColours(style, className)) classes.push("ui-badge-tinted");
  if (className) classes.push(className);
  return <span className={classes.join(" ")} style={style} {...rest} />;
}
