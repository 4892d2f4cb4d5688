// The script every page of ours gets before its own: window.hostkit and the event routing.
#include "core/bridge_script.h"

namespace hostkit {

const char* bridge_script() {
  return R"JS((() => {
  if (window.hostkit) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostkit;
  if (!handler) return;
  const listeners = new Map();
  const channels = new Map();
  let nextListener = 1;
  let nextChannel = 1;

  async function invoke(cmd, args) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const message = JSON.stringify(bytes ? { cmd, bytes: true } : { cmd, args: args === undefined ? {} : args });
    const answer = JSON.parse(await handler.postMessage(message));
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  async function listen(event, callback) {
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    await invoke('plugin:event|listen', { event, handler: id });
    return id;
  }

  async function unlisten(event, id) {
    const forEvent = listeners.get(event);
    if (forEvent) forEvent.delete(id);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  }

  function channel(callback) {
    const id = nextChannel++;
    channels.set(id, callback);
    return id;
  }

  Object.defineProperty(window, '__hostkit_emit', {
    value: (event, payload) => {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      for (const callback of [...forEvent.values()]) {
        try { callback(payload); } catch (e) { console.error(e); }
      }
    },
  });
  Object.defineProperty(window, '__hostkit_channel', {
    value: (id, message) => {
      const callback = channels.get(id);
      if (callback) callback(message);
    },
  });
  Object.defineProperty(window, 'hostkit', {
    value: Object.freeze({ invoke, listen, unlisten, channel }),
  });

  // Links meant for a new window open in the system's browser or mail program.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target && e.target.closest ? e.target.closest('a') : null;
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(a.href, window.location.href); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch((err) => console.error(err));
  });
})();
)JS";
}

}  // namespace hostkit
