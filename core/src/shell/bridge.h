// The IPC bridge between the page and the core. A call arrives as a script message from the
// bridge's own script world; it is refused unless it comes from the top frame of one of the
// application's own pages, else routed to a plugin operation ("plugin:…") or to the command
// handler. Every answer and every event goes through one ordered queue that the GTK main
// thread drains; worker threads only enqueue.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/dispatch.h"
#include "shell/gobject_ptr.h"
#include "shell/logic/outgoing_queue.h"
#include "shell/logic/plugin_router.h"

namespace tessary {

class Bridge final : public EventEmitter {
 public:
  explicit Bridge(WebKitUserContentManager* manager);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The view whose page may call, its plugin operations, and the application's commands.
  // Until then every call is refused as coming from outside the application.
  void attach(WebKitWebView* view, PluginRouter& plugins, CommandHandler& commands);

  // Any thread. Delivered to the page only while it listens to `event`.
  void emit(std::string_view event, std::string payload_json) override;

 private:
  struct PendingCall {
    ScriptMessageReplyPtr reply;
    GObjectPtr<JSCContext> context;  // where the answer's value is made
  };

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  void route(uint64_t call, std::string_view name, std::string_view args_text);
  Responder responder_for(uint64_t call);
  void schedule_drain();
  void drain();
  void answer(const OutgoingReply& reply);
  void deliver(const OutgoingEvent& event);

  PluginRouter* plugins_ = nullptr;
  CommandHandler* commands_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by the window
  OutgoingQueue queue_;
  std::map<uint64_t, PendingCall> pending_;
  uint64_t next_call_ = 1;
  SignalConnection message_signal_;
};

}  // namespace tessary
