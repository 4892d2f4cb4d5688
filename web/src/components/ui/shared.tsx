// Shared pieces of the interface kit: chapter links, drag grips, dropdown portals, scroll fades.
import { GripVertical } from "lucide-react";
import {
  type CSSProperties,
  type HTMLAttributes,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";
import { useEditorStore } from "../../stores/editorStore";

export function ChapterLink({
  chapterIndex,
  chapterId,
  sceneId,
  className,
  children,
}: {
  chapterIndex?: number;
  chapterId?: string;
  sceneId?: string;
  className?: string;
  children: ReactNode;
}) {
  const go = (event: MouseEvent | KeyboardEvent) => {
    event.stopPropagation();
    const state = useEditorStore.getState();
    const chapter = chapterId ?? (chapterIndex !== undefined ? state.chapters[chapterIndex]?.id : undefined);
    if (!chapter) return;
    const scene =
      sceneId ??
      state.scenes.filter((s) => s.chapterId === chapter).sort((a, b) => a.order - b.order)[0]?.id ??
      null;
    useEditorStore.setState({ activeView: "write", activeRailItem: "write", activeChapterId: chapter, activeSceneId: scene });
  };
  return (
    <span
      role="link"
      tabIndex={0}
      className={["ui-chapter-link", className].filter(Boolean).join(" ")}
      onClick={go}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          go(event);
        }
      }}
    >
      {children}
    </span>
  );
}

export function DragHandle({
  attributes,
  listeners,
  size = 18,
  className,
}: {
  attributes?: HTMLAttributes<HTMLElement>;
  listeners?: Record<string, (event: never) => void>;
  size?: number;
  hoverGroup?: string;
  className?: string;
}) {
  return (
    <span
      className={["ui-drag-handle", className].filter(Boolean).join(" ")}
      onClick={(event) => event.stopPropagation()}
      {...attributes}
      {...(listeners as HTMLAttributes<HTMLElement>)}
    >
      <GripVertical size={size} />
    </span>
  );
}

export interface DropdownPlacement {
  top?: number;
  bottom?: number;
  left?: number;
  right?: number;
}

export function useDropdownPosition(
  trigger: RefObject<HTMLElement | null>,
  isOpen: boolean,
  placement: "below" | "above" = "below",
  alignment: "left" | "right" = "left",
): DropdownPlacement {
  const [position, setPosition] = useState<DropdownPlacement>({});
  useLayoutEffect(() => {
    if (!isOpen) return;
    const place = () => {
      const rect = trigger.current?.getBoundingClientRect();
      if (!rect) return;
      const vertical = placement === "below" ? { top: rect.bottom + 4 } : { bottom: window.innerHeight - rect.top + 4 };
      const horizontal = alignment === "left" ? { left: rect.left } : { right: window.innerWidth - rect.right };
      setPosition({ ...vertical, ...horizontal });
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [trigger, isOpen, placement, alignment]);
  return position;
}

export function DropdownPortal({
  trigger,
  isOpen,
  onClick,
  dropdownRef,
  placement = "below",
  alignment = "left",
  className,
  children,
}: {
  trigger: RefObject<HTMLElement | null>;
  isOpen: boolean;
  onClick?: (event: MouseEvent) => void;
  dropdownRef?: RefObject<HTMLDivElement | null>;
  placement?: "below" | "above";
  alignment?: "left" | "right";
  className?: string;
  children: ReactNode;
}) {
  const position = useDropdownPosition(trigger, isOpen, placement, alignment);
  if (!isOpen) return null;
  return createPortal(
    <div ref={dropdownRef} className={className ?? "ui-dropdown"} style={{ position: "fixed", ...position } as CSSProperties} onClick={onClick}>
      {children}
    </div>,
    document.body,
  );
}

export function useChipDropdown(onClose?: () => void) {
  const [isOpen, setOpen] = useState(false);
  const chipRef = useRef<HTMLElement | null>(null);
  const dropdownRef = useRef<HTMLDivElement | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const openRef = useRef(false);
  openRef.current = isOpen;

  const open = useCallback(() => setOpen(true), []);
  const close = useCallback(() => {
    setOpen(false);
    closeRef.current?.();
  }, []);
  const toggle = useCallback(() => {
    if (openRef.current) close();
    else setOpen(true);
  }, [close]);

  useEffect(() => {
    if (!isOpen) return;
    const onPress = (event: globalThis.MouseEvent) => {
      const target = event.target as Node;
      if (chipRef.current?.contains(target) || dropdownRef.current?.contains(target)) return;
      close();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [isOpen, close]);

  return {
    isOpen,
    open,
    close,
    toggle,
    chipRef,
    dropdownRef,
    portalProps: {
      trigger: chipRef,
      isOpen,
      onClick: (event: MouseEvent) => event.stopPropagation(),
      dropdownRef,
    },
  };
}

export function ScrollFade({
  className,
  scrollClassName,
  children,
}: {
  className?: string;
  scrollClassName?: string;
  children: ReactNode;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [faded, setFaded] = useState(false);
  const check = useCallback(() => setFaded((area.current?.scrollTop ?? 0) > 4), []);
  useEffect(check, [check]);
  return (
    <div className={["ui-scroll-fade", className].filter(Boolean).join(" ")}>
      <div className="ui-scroll-fade-gradient" style={{ opacity: faded ? 1 : 0 }} />
      <div ref={area} className={scrollClassName} onScroll={check}>
        {children}
      </div>
    </div>
  );
}

export function ScrollTabBar({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div className={["ui-scroll-tab-bar", className].filter(Boolean).join(" ")}>
      <div className="ui-scroll-tab-row">{children}</div>
    </div>
  );
}
