import { type InputHTMLAttributes, type TextareaHTMLAttributes, forwardRef } from "react";

type FieldSize = "sm" | "md" | "lg";
type FieldVariant = "default" | "ghost";

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size"> {
  variant?: FieldVariant;
  size?: FieldSize;
}

export interface TextareaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  variant?: FieldVariant;
  size?: FieldSize;
}

const fieldClasses = (variant: FieldVariant, size: FieldSize, className?: string) =>
  ["ui-field", `ui-field-${variant}`, `ui-field-${size}`, className].filter(Boolean).join(" ");

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input(
  { variant = "default", size = "md", className, ...rest },
  ref,
) {
  return <input ref={ref} className={fieldClasses(variant, size, className)} {...rest} />;
});

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaProps>(function Textarea(
  { variant = "default", size = "md", className, ...rest },
  ref,
) {
  return <textarea ref={ref} className={fieldClasses(variant, size, className)} {...rest} />;
});
