import { type HTMLAttributes, type ReactNode, forwardRef } from "react";
import { Button, type ButtonProps } from "./Button";

export const Menu = forwardRef<HTMLDivElement, HTMLAttributes<HTMLDivElement>>(function Menu(
  { className, ...rest },
  ref,
) {
  return <div ref={ref} role="menu" className={["ui-menu", className].filter(Boolean).join(" ")} {...rest} />;
});

export interface MenuItemProps extends Omit<ButtonProps, "variant" | "size" | "intent"> {
  icon?: ReactNode;
  shortcut?: string;
  intent?: "danger";
}

export function MenuItem({ icon, shortcut, intent, className, children, ...rest }: MenuItemProps) {
  return (
    <Button
      role="menuitem"
      variant="link"
      size="sm"
      className={["ui-menu-item", intent === "danger" ? "ui-menu-item-danger" : "", className].filter(Boolean).join(" ")}
      {...rest}
    >
      {icon !== undefined && <span className="ui-menu-item-icon">{icon}</span>}
      <span className="ui-menu-item-label">{children}</span>
      {shortcut && <span className="ui-menu-item-shortcut">{shortcut}</span>}
    </Button>
  );
}

export const MenuDivider = () => <div role="separator" className="ui-menu-divider" />;

export const MenuInfo = ({ children }: { children: ReactNode }) => <div className="ui-menu-info">{children}</div>;
