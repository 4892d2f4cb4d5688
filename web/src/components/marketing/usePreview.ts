// A debounced canvas preview: composes after the last change, shows the newest result only and
// releases every object URL it made.
import { useEffect, useRef, useState } from "react";

export function usePreview(compose: (() => Promise<Uint8Array>) | null, key: string, options: { delay?: number; clearOnError?: boolean; label: string }): string | null {
  const [url, setUrl] = useState<string | null>(null);
  const latest = useRef(0);
  const current = useRef<string | null>(null);
  const composeRef = useRef(compose);
  composeRef.current = compose;
  const { delay = 150, clearOnError = false, label } = options;

  const show = (next: string | null) => {
    if (current.current) URL.revokeObjectURL(current.current);
    current.current = next;
    setUrl(next);
  };

  useEffect(() => {
    const run = composeRef.current;
    if (!run) {
      latest.current += 1;
      show(null);
      return;
    }
    const token = ++latest.current;
    const timer = setTimeout(() => {
      run().then(
        (bytes) => {
          if (token !== latest.current) return;
          show(URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/png" })));
        },
        (error) => {
          if (token !== latest.current) return;
          console.warn(`${label} Preview error:`, error);
          if (clearOnError) show(null);
        },
      );
    }, delay);
    return () => clearTimeout(timer);
    // The key stands for everything the composition depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, compose === null]);

  useEffect(
    () => () => {
      latest.current += 1;
      if (current.current) URL.revokeObjectURL(current.current);
    },
    [],
  );
  return url;
}
