/*
 * Sets up the page-to-core bridge and carries its calls and answers. The constructor registers a
 * reply-capable message handler in the bridge's script world, connects its signal and injects the
 * bridge script into every frame. Each incoming message is numbered and its reply handle and
 * script context are parked in pending_. It is then refused at once or routed by name to the
 * plugin router or the command handler, which answer through a Responder. Answers and events are
 * pushed onto queue_, whose wake schedules an idle drain that answers pending calls by number or
 * calls the page's event function.
 */
#include "shell/bridge.h"

#include <optional>
#include <utility>

#include "json/value.h"
#include "shell/bridge_script.h"
#include "shell/logic/permissions.h"
#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

// A string property of a script value, or nothing when it is missing or not a string.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  // The property comes back as a new reference and is adopted; anything that is not a string,
  // including an absent property, yields nothing.
  GObjectPtr<JSCValue> value = adopt_ref(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  // A null conversion result becomes an empty string rather than nothing.
  return std::string(text ? text.get() : "");
}

bool boolean_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value = adopt_ref(jsc_value_object_get_property(object, name));
  // Only a real boolean true counts; a truthy non-boolean such as 1 or "yes" gives false.
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

// GVariant strings and script strings must be UTF-8; a reply carrying a broken sequence (a
// damaged book's text) is repaired with U+FFFD rather than dropped.
std::string valid_utf8(const std::string& text) {
  // Valid text is returned as it is; only broken text goes through g_utf8_make_valid.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GCharPtr repaired(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return std::string(repaired.get());
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager)
    : queue_([this] { schedule_drain(); }) {
  const std::string world(kBridgeWorld);
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, handler.c_str(), world.c_str());
  // The detailed signal name limits the connection to messages sent to this one handler.
  const std::string signal = "script-message-with-reply-received::" + handler;
  // on_message gets this as its data pointer; message_signal_ disconnects the handler when the
  // bridge goes.
  message_signal_ = connect_signal(manager, signal.c_str(), &Bridge::on_message, this);

  const std::string source(kBridgeScript);
  // Injected into all frames at document start so every frame has the bridge script early; the
  // script itself reports whether it runs in the top frame.
  UserScriptPtr script(webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

// Stores non-owning pointers only; receive and deliver check them for null, so calls before attach
// are refused and events dropped.
void Bridge::attach(WebKitWebView* view, PluginRouter& plugins, CommandHandler& commands) {
  view_ = view;
  plugins_ = &plugins;
  commands_ = &commands;
}

void Bridge::emit(std::string_view event, std::string payload_json) {
  queue_.push(OutgoingEvent{std::string(event), std::move(payload_json)});
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->receive(message, reply);
  // Returning TRUE tells WebKit a reply will follow; receive took its own reference to the reply
  // so it stays usable until answer.
  return TRUE;  // answered later, through the queue
}

void Bridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Every message gets a number and a pending entry first, even one about to be refused, so every
  // path answers through the queue and answer can find it. Numbers start at 1 and only grow.
  const uint64_t call = next_call_++;
  pending_.emplace(call, PendingCall{
                             .reply = ScriptMessageReplyPtr(webkit_script_message_reply_ref(reply)),
                             .context = GObjectPtr<JSCContext>(JSC_CONTEXT(
                                 g_object_ref(jsc_value_get_context(message)))),
                         });
  // The page may have been navigated away from the application (a frame's script, or a
  // navigation that slipped through): then nothing it sends is a call of the application.
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  // Refused as outside the application when attach has not run, the view has no URI, the URI fails
  // is_app_page, the message is not an object, or its mainFrame flag is not strictly true.
  const bool attached = plugins_ != nullptr && commands_ != nullptr;
  if (!attached || uri == nullptr || !is_app_page(uri) || !jsc_value_is_object(message) ||
      !boolean_property(message, "mainFrame")) {
    queue_.push(OutgoingReply{call, false, shell_message(ShellError::OutsideApp)});
    return;
  }
  // The bridge script sends '' for a missing cmd and 'null' for missing args, so an empty name
  // still reaches route.
  const auto name = string_property(message, "cmd");
  const auto args = string_property(message, "args");
  if (!name || !args) {
    queue_.push(OutgoingReply{call, false,
                              shell_message(ShellError::MalformedCall, {"no command name"})});
    return;
  }
  route(call, *name, *args);
}

// The Responder only pushes onto the queue, so a handler may answer from any thread; the reply
// finds its pending call by number.
Responder Bridge::responder_for(uint64_t call) {
  return Responder([this, call](bool ok, std::string payload) {
    queue_.push(OutgoingReply{call, ok, std::move(payload)});
  });
}

void Bridge::route(uint64_t call, std::string_view name, std::string_view args_text) {
  // A parse failure is answered with the parser's own error text.
  auto args = json::parse_value(args_text);
  if (!args) {
    queue_.push(
        OutgoingReply{call, false, shell_message(ShellError::MalformedCall, {args.error()})});
    return;
  }
  // Names with kPluginPrefix go to the plugin router with the parsed value, even a JSON null.
  if (name.starts_with(kPluginPrefix)) {
    plugins_->handle(name, &*args, responder_for(call));
    return;
  }
  std::optional<json::Value> command_args;
  // A JSON null, the script's default when no args were given, reaches the command handler as no
  // arguments at all.
  if (!args->is_null()) command_args = std::move(args).value();
  // invoke returning false means no command has this name, and the call is answered here.
  if (!commands_->invoke(name, std::move(command_args), responder_for(call))) {
    queue_.push(OutgoingReply{call, false, command_not_found_message(name)});
  }
}

void Bridge::schedule_drain() {
  // Thread-safe: wakes the default main context, whichever thread pushed. The bridge lives
  // until the process ends, so the source never outlives it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        static_cast<Bridge*>(self)->drain();
        // Each scheduled drain runs once; after take_all the next push schedules another.
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void Bridge::drain() {
  // Items are handled oldest first, so an event pushed before a reply reaches the page before it.
  for (const Outgoing& item : queue_.take_all()) {
    if (const auto* reply = std::get_if<OutgoingReply>(&item)) {
      answer(*reply);
    } else {
      deliver(std::get<OutgoingEvent>(item));
    }
  }
}

void Bridge::answer(const OutgoingReply& reply) {
  const auto it = pending_.find(reply.call);
  // An unknown number is ignored, so a second answer for the same call does nothing.
  if (it == pending_.end()) return;
  // The entry is moved out and erased before replying, so the reply handle and context are
  // released when this function returns.
  PendingCall pending = std::move(it->second);
  pending_.erase(it);
  // [ok, payload]: the page parses the payload itself with JSON.parse.
  GObjectPtr<JSCValue> value = adopt_ref(jsc_value_new_array(
      pending.context.get(), G_TYPE_BOOLEAN, reply.ok ? TRUE : FALSE, G_TYPE_STRING,
      valid_utf8(reply.payload).c_str(), G_TYPE_NONE));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

void Bridge::deliver(const OutgoingEvent& event) {
  // Events are dropped silently before attach, for a name failing is_valid_event_name, or while
  // the plugin router reports no listener for it.
  if (view_ == nullptr || plugins_ == nullptr || !is_valid_event_name(event.name) ||
      !plugins_->has_listener(event.name)) {
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  // The values travel as call arguments named event and payload, which kDeliverEventBody reads as
  // variables.
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.name.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload",
                        g_variant_new_string(valid_utf8(event.payload_json).c_str()));
  const std::string body(kDeliverEventBody);
  const std::string world(kBridgeWorld);
  // The floating argument dictionary is consumed by the call.
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1,
                                                 g_variant_builder_end(&arguments), world.c_str(),
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tessary
