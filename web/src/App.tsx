import { useEffect, useState } from "react";
import { isInShell, onMenuEvent, onOpenUrl } from "./platform";

export function App() {
  const inShell = isInShell();
  const [lastMenu, setLastMenu] = useState<string | null>(null);
  const [lastDeepLink, setLastDeepLink] = useState<string | null>(null);

  useEffect(() => onMenuEvent(setLastMenu), []);

  useEffect(() => {
    const pending = onOpenUrl((urls) => {
      const last = urls.at(-1);
      if (last !== undefined) setLastDeepLink(last);
    });
    return () => {
      pending.then((unlisten) => unlisten()).catch(() => {});
    };
  }, []);

  return (
    <main className="bridge-page">
      <h1>Proselane</h1>
      <dl className="bridge-facts">
        <dt>Bridge</dt>
        <dd id="bridge-status" className={inShell ? "ok" : "absent"}>
          {inShell ? "bridge: ready" : "bridge: absent"}
        </dd>
        <dt>Last menu item</dt>
        <dd id="last-menu">{lastMenu ?? "none"}</dd>
        <dt>Last deep link</dt>
        <dd id="last-deep-link">{lastDeepLink ?? "none"}</dd>
      </dl>
    </main>
  );
}
