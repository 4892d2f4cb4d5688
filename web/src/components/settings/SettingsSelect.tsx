import { Check, ChevronDown } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";

export interface SettingsSelectProps<T extends object> {
  value: string;
  onChange: (value: string) => void;
  options: readonly T[];
  valueKey?: keyof T & string;
  labelKey?: keyof T & string;
  id?: string;
  "aria-label"?: string;
}

/** The settings dialog's dropdown; its menu is drawn inside the dialog, at a fixed position. */
export function SettingsSelect<T extends object>({
  value,
  onChange,
  options,
  valueKey = "value" as keyof T & string,
  labelKey = "label" as keyof T & string,
  ...rest
}: SettingsSelectProps<T>) {
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [rect, setRect] = useState<{ top: number; left: number; width: number } | null>(null);
  const valueOf = (o: T) => String(o[valueKey]);
  const current = options.find((o) => valueOf(o) === value);

  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const r = button.current?.getBoundingClientRect();
      if (r) setRect({ top: r.bottom + 4, left: r.left, width: r.width });
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !menu.current?.contains(target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        event.preventDefault();
        setOpen(false);
      }
    };
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  return (
    <div className="settings-select">
      <button ref={button} type="button" className="ui-select ui-field-md" aria-haspopup="listbox" aria-expanded={open} onClick={() => setOpen(!open)} {...rest}>
        <span className="ui-select-label">{current ? String(current[labelKey]) : value}</span>
        <ChevronDown size={14} className={open ? "ui-chevron ui-chevron-open" : "ui-chevron"} />
      </button>
      {open && (
        <div
          ref={menu}
          role="listbox"
          className="ui-select-list settings-select-menu"
          style={{ position: "fixed", zIndex: 50, maxHeight: 200, ...(rect ?? {}) }}
        >
          {options.map((option) => (
            <div
              key={valueOf(option)}
              role="option"
              aria-selected={valueOf(option) === value}
              className={valueOf(option) === value ? "ui-select-option ui-select-option-selected" : "ui-select-option"}
              onClick={() => {
                setOpen(false);
                onChange(valueOf(option));
              }}
            >
              <span className="ui-select-check">{valueOf(option) === value && <Check size={12} />}</span>
              <span className="ui-select-option-label">{String(option[labelKey])}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
