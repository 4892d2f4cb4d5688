import { Check, ChevronDown } from "lucide-react";
import {
  Children,
  Fragment,
  type CSSProperties,
  type ReactElement,
  type ReactNode,
  forwardRef,
  isValidElement,
  useEffect,
  useImperativeHandle,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";

export interface SelectItem {
  kind: "option" | "heading";
  value: string;
  label: ReactNode;
  description?: string;
  disabled?: boolean;
  style?: CSSProperties;
}

export interface SelectProps {
  value?: string;
  onChange?: (event: { target: { value: string } }) => void;
  disabled?: boolean;
  size?: "sm" | "md" | "lg";
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
  [attribute: `data-${string}`]: string | undefined;
  id?: string;
  title?: string;
  "aria-label"?: string;
}

type OptionProps = {
  value?: string | number;
  children?: ReactNode;
  disabled?: boolean;
  style?: CSSProperties;
  "data-description"?: string;
  label?: string;
};

/** The items of a native-select-like child list: group headings and options, in order. */
export function collectItems(children: ReactNode): SelectItem[] {
  const items: SelectItem[] = [];
  const option = (el: ReactElement<OptionProps>) => {
    const p = el.props;
    items.push({
      kind: "option",
      value: p.value === undefined ? "" : String(p.value),
      label: p.children,
      ...(p["data-description"] ? { description: p["data-description"] } : {}),
      ...(p.disabled ? { disabled: true } : {}),
      ...(p.style ? { style: p.style } : {}),
    });
  };
  const visit = (child: ReactNode) => {
    if (!isValidElement<OptionProps>(child)) return;
    if (child.type === Fragment) {
      Children.forEach(child.props.children, visit);
    } else if (child.type === "optgroup") {
      items.push({ kind: "heading", value: "", label: child.props.label ?? "" });
      Children.forEach(child.props.children, (inner) => {
        if (isValidElement<OptionProps>(inner) && inner.type === "option") option(inner);
      });
    } else if (child.type === "option") option(child);
  };
  Children.forEach(children, visit);
  return items;
}

export interface ListPosition {
  left: number;
  width: number;
  top?: number;
  bottom?: number;
  placement: "below" | "above";
}

/** Where the list goes for a trigger at `rect` in a window of `viewport` size. */
export function computeSelectPosition(
  rect: { left: number; top: number; bottom: number; width: number },
  viewport: { width: number; height: number },
  itemCount: number,
  withDescriptions: boolean,
): ListPosition {
  const width = Math.max(rect.width, 180);
  const below = viewport.height - rect.bottom - 8;
  const above = rect.top - 8;
  const estimate = Math.min(itemCount * (withDescriptions ? 44 : 30) + 16, 320);
  const placement = below < estimate && above > below ? "above" : "below";
  let left = rect.left;
  if (left + width > viewport.width - 8) left = viewport.width - 8 - width;
  left = Math.max(8, left);
  return placement === "below"
    ? { left, width, top: rect.bottom + 4, placement }
    : { left, width, bottom: viewport.height - rect.top + 4, placement };
}

export const Select = forwardRef<HTMLButtonElement, SelectProps>(function Select(
  { value, onChange, disabled, size = "md", className, style, children, ...rest },
  ref,
) {
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  useImperativeHandle(ref, () => trigger.current!);
  const [position, setPosition] = useState<ListPosition | null>(null);
  const items = collectItems(children);
  const selected = items.find((item) => item.kind === "option" && item.value === value);

  useEffect(() => {
    if (!position) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (list.current?.contains(target) || trigger.current?.contains(target)) return;
      setPosition(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setPosition(null);
    };
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [position]);

  const toggle = () => {
    if (disabled) return;
    if (position) {
      setPosition(null);
      return;
    }
    const rect = trigger.current!.getBoundingClientRect();
    setPosition(
      computeSelectPosition(rect, { width: window.innerWidth, height: window.innerHeight }, items.length, items.some((i) => i.description)),
    );
  };

  const choose = (item: SelectItem) => {
    if (item.disabled) return;
    setPosition(null);
    onChange?.({ target: { value: item.value } });
  };

  // Inside a modal dialog the list must live in the dialog's top layer.
  const host = (trigger.current?.closest("dialog") as HTMLElement | null) ?? document.body;

  return (
    <>
      <button
        ref={trigger}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={!!position}
        disabled={disabled}
        className={["ui-select", `ui-field-${size}`, className].filter(Boolean).join(" ")}
        style={style}
        onClick={toggle}
        {...rest}
      >
        <span className="ui-select-label">{selected?.label ?? ""}</span>
        <ChevronDown size={14} className={position ? "ui-chevron ui-chevron-open" : "ui-chevron"} />
      </button>
      {position &&
        createPortal(
          <div
            ref={list}
            role="listbox"
            className="ui-select-list"
            style={{
              position: "fixed",
              left: position.left,
              width: position.width,
              top: position.top,
              bottom: position.bottom,
              zIndex: 9999,
            }}
          >
            {items.map((item, index) =>
              item.kind === "heading" ? (
                <div key={`h${index}`} className="ui-select-heading">
                  {item.label}
                </div>
              ) : (
                <div
                  key={`o${index}`}
                  role="option"
                  aria-selected={item.value === value}
                  aria-disabled={item.disabled || undefined}
                  className={[
                    "ui-select-option",
                    item.value === value ? "ui-select-option-selected" : "",
                    item.disabled ? "ui-select-option-disabled" : "",
                  ].join(" ")}
                  style={item.style}
                  onClick={() => choose(item)}
                >
                  <span className="ui-select-check">{item.value === value && <Check size={12} />}</span>
                  <span>
                    <span className="ui-select-option-label">{item.label}</span>
                    {item.description && <span className="ui-select-option-description">{item.description}</span>}
                  </span>
                </div>
              ),
            )}
          </div>,
          host,
        )}
    </>
  );
});
