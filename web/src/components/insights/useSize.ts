// The inner size of an element, kept up to date as it resizes (0 × 0 until it is laid out). Give
// the returned ref to the element.
import { useLayoutEffect, useState } from "react";

export interface Size {
  width: number;
  height: number;
}

export function useSize<T extends HTMLElement>(): [(node: T | null) => void, Size] {
  const [node, setNode] = useState<T | null>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  useLayoutEffect(() => {
    if (!node) return;
    const measure = () => setSize((old) => (old.width === node.clientWidth && old.height === node.clientHeight ? old : { width: node.clientWidth, height: node.clientHeight }));
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(node);
    return () => observer?.disconnect();
  }, [node]);
  return [setNode, size];
}

export function useWidth<T extends HTMLElement>(): [(node: T | null) => void, number] {
  const [ref, size] = useSize<T>();
  return [ref, size.width];
}

/** A chart's drawing size: the room it has, at least the minimum height; the given default before it is laid out. */
export const chartSize = (room: Size, minHeight: number, fallback: Size): Size =>
  room.width > 0 ? { width: room.width, height: Math.max(minHeight, room.height) } : fallback;
