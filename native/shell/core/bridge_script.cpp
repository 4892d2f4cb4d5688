// The script every page of ours gets before its own: window.hostkit and the event routing.
#include "core/bridge_script.h"

namespace hostkit {

// The script hangs on the native message handler. invoke checks its arguments, wraps them as JSON
// and passes the text to post, which awaits the answer and either returns its value or throws its
// error. An answer starting with "pieces " holds a header line and the first part; joinPieces then
// asks for the rest by index, so a count of 3 means requests for 1 and 2. A piece starts with "+";
// a reply without it is taken as a complete answer instead, which is how an error in the middle of
// a long answer reaches the caller.
const char* bridge_script() {
  // The text is a literal with static storage, so callers needn't free it. The script returns
  // early if window.hostkit exists, so running it twice keeps the first set of listeners. listen
  // stores the callback before it calls the native side, so an event sent before the answer
  // arrives still finds it, and removes it again if the call fails. __hostkit_emit walks a copy of
  // the callbacks, so one of them may add or remove listeners while it runs, and an exception in
  // one doesn't stop the others. Links that aren't http, https, mailto or tel are left to the
  // page.
  return R"JS((() => {
  if (window.hostkit) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostkit;
  if (!handler) return;
  const listeners = new Map();
  const channels = new Map();
  let nextListener = 1;
  let nextChannel = 1;

  // Wrong arguments reject the call with a text, as the native side's errors do.
  const kind = (v) => (v === null ? 'null' : Array.isArray(v) ? 'an array' : typeof v);
  const isEventName = (v) => typeof v === 'string' && v.length > 0;

  async function invoke(cmd, args) {
    if (typeof cmd !== 'string' || cmd.length === 0)
      throw `hostkit.invoke: the command name must be a non-empty string, not ${kind(cmd)}`;
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    if (!bytes && args !== undefined && (typeof args !== 'object' || args === null || Array.isArray(args)))
      throw `hostkit.invoke: the arguments of ${cmd} must be an object of named values, not ${kind(args)}`;
    let message;
    try {
      message = JSON.stringify(bytes ? { cmd, bytes: true } : { cmd, args: args === undefined ? {} : args });
    } catch (e) {
      throw `hostkit.invoke: the arguments of ${cmd} cannot be sent: ${e && e.message ? e.message : e}`;
    }
    return post(message);
  }

  // Sends a message text made by the page itself: a whole call or a piece of a long one.
  async function post(message) {
    if (typeof message !== 'string') throw `hostkit.post: the message must be a text, not ${kind(message)}`;
    let text = await handler.postMessage(message);
    // A long answer comes in pieces, each asked for in its own turn.
    if (text.startsWith('pieces ')) text = await joinPieces(text);
    const answer = JSON.parse(text);
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  async function joinPieces(first) {
    const lineEnd = first.indexOf('\n');
    const { reply, count } = JSON.parse(first.slice('pieces '.length, lineEnd));
    const parts = [first.slice(lineEnd + 1)];
    for (let index = 1; index < count; index++) {
      const piece = await handler.postMessage(`reply-piece {"reply":${reply},"index":${index}}`);
      if (piece[0] !== '+') return piece;
      parts.push(piece.slice(1));
    }
    return parts.join('');
  }

  async function listen(event, callback) {
    if (!isEventName(event)) throw `hostkit.listen: the event must be a non-empty string, not ${kind(event)}`;
    if (typeof callback !== 'function') throw `hostkit.listen: the handler must be a function, not ${kind(callback)}`;
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (e) {
      listeners.get(event)?.delete(id);
      throw e;
    }
    return id;
  }

  async function unlisten(event, id) {
    if (!isEventName(event)) throw `hostkit.unlisten: the event must be a non-empty string, not ${kind(event)}`;
    if (!Number.isSafeInteger(id)) throw `hostkit.unlisten: the listener id must be an integer, not ${kind(id)}`;
    const forEvent = listeners.get(event);
    if (forEvent) forEvent.delete(id);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  }

  function channel(callback) {
    if (typeof callback !== 'function') throw new TypeError('hostkit.channel: the callback must be a function');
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
    value: Object.freeze({ invoke, post, listen, unlisten, channel }),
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
