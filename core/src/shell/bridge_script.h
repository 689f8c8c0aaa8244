// The bridge's half inside the web view. It runs in a script world of its own ("tessary"), in
// every frame at document start, and is the only code that can reach the message handler:
// page scripts, book content and automation scripts live in other worlds, where
// window.webkit.messageHandlers has no "tessary". A page script of the window connects by
// posting a MessagePort to its own window:
//
//   window.postMessage({ tessaryBridge: 'connect' }, location.origin, [port])
//   port → bridge:  { id, cmd, args }          args: the arguments as JSON text
//   bridge → port:  { kind: 'reply', id, ok, payload }   ok: payload is JSON text; else the error
//                   { kind: 'event', event, payload }    payload: JSON text
//
// A port posted by another window (a frame posting to its parent) is ignored. Calls made in a
// frame other than the top one are marked so, and the core refuses them.
#pragma once

#include <string_view>

namespace tessary {

inline constexpr std::string_view kBridgeWorld = "tessary";
inline constexpr std::string_view kBridgeHandler = "tessary";

inline constexpr std::string_view kBridgeScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tessary;
  if (!handler) return;
  const mainFrame = window === window.top;
  const ports = new Set();
  const text = (value) => (typeof value === 'string' ? value : String(value));

  const serve = (port) => {
    ports.add(port);
    port.onmessage = (message) => {
      const call = message.data;
      if (!call || typeof call !== 'object' || typeof call.id !== 'number') return;
      const id = call.id;
      handler
        .postMessage({
          cmd: typeof call.cmd === 'string' ? call.cmd : '',
          args: typeof call.args === 'string' ? call.args : 'null',
          mainFrame,
        })
        .then(
          (answer) => port.postMessage({ kind: 'reply', id, ok: answer[0] === true, payload: text(answer[1]) }),
          (error) => port.postMessage({ kind: 'reply', id, ok: false, payload: text(error && error.message) }),
        );
    };
  };

  window.addEventListener('message', (message) => {
    const data = message.data;
    // Only this window's own scripts: a frame posting to its parent is another source.
    if (message.source !== window) return;
    if (!data || data.tessaryBridge !== 'connect' || message.ports.length !== 1) return;
    message.stopImmediatePropagation();
    serve(message.ports[0]);
  }, true);

  Object.defineProperty(globalThis, '__tessaryDeliverEvent', {
    value: (event, payload) => {
      for (const port of ports) port.postMessage({ kind: 'event', event, payload });
    },
  });
})();
)JS";

// Runs in the bridge's world of the top frame with `event` and `payload` (JSON text) passed as
// arguments: nothing from the core is ever spliced into script text.
inline constexpr std::string_view kDeliverEventBody =
    "if (globalThis.__tessaryDeliverEvent) globalThis.__tessaryDeliverEvent(event, payload);";

}  // namespace tessary
