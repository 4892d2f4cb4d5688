// An input that holds its own draft and reports it once: on blur. Enter blurs the field;
// Escape throws the draft away and puts the stored value back.
import { type InputHTMLAttributes, type KeyboardEvent, forwardRef, useEffect, useRef, useState } from "react";

export interface CommitInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur" | "onKeyDown"> {
  /** The stored value; replaces the text whenever it changes while the field is not being edited. */
  value: string;
  onCommit(text: string): void;
  /** Called instead of committing when Escape is pressed. */
  onAbandon?(): void;
  /** Called with the text on every keystroke (labels that depend on the field being empty). */
  onTextChange?(text: string): void;
}

export const CommitInput = forwardRef<HTMLInputElement, CommitInputProps>(function CommitInput(
  { value, onCommit, onAbandon, onTextChange, onFocus, ...rest },
  ref,
) {
  const [text, setText] = useState(value);
  const editing = useRef(false);
  const abandoning = useRef(false);

  useEffect(() => {
    if (!editing.current) {
      setText(value);
      onTextChange?.(value);
    }
    // onTextChange is a display callback; only the stored value drives this.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  const change = (next: string) => {
    setText(next);
    onTextChange?.(next);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      e.currentTarget.blur();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      abandoning.current = true;
      e.currentTarget.blur();
    }
  };

  return (
    <input
      ref={ref}
      {...rest}
      value={text}
      onFocus={(e) => {
        editing.current = true;
        onFocus?.(e);
      }}
      onChange={(e) => change(e.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => {
        editing.current = false;
        if (abandoning.current) {
          abandoning.current = false;
          change(value);
          onAbandon?.();
          return;
        }
        onCommit(text);
      }}
    />
  );
});
