// Move-only owners of the GLib, GTK and WebKit handles the shell holds, declared once.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace tessary {

template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// One strong reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Takes over a reference the caller already owns (a constructor's "transfer full" result).
template <class T>
GObjectPtr<T> adopt_ref(T* object) {
  return GObjectPtr<T>(object);
}

// Takes a reference of its own; a floating reference (a new widget) is sunk into it.
template <class T>
GObjectPtr<T> take_ref(T* object) {
  if (object != nullptr) g_object_ref_sink(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct ScriptMessageReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    if (reply != nullptr) webkit_script_message_reply_unref(reply);
  }
};
using ScriptMessageReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptMessageReplyUnref>;

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const {
    if (script != nullptr) webkit_user_script_unref(script);
  }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

struct SoupHeadersUnref {
  void operator()(SoupMessageHeaders* headers) const {
    if (headers != nullptr) soup_message_headers_unref(headers);
  }
};
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref>;

// A top-level window: GTK keeps toplevels alive itself, so the owner holds a reference of its
// own and destroys the window when it lets go.
struct ToplevelDestroy {
  void operator()(GtkWidget* window) const {
    if (window == nullptr) return;
    gtk_widget_destroy(window);
    g_object_unref(window);
  }
};
using ToplevelPtr = std::unique_ptr<GtkWidget, ToplevelDestroy>;

// A signal handler that is disconnected when its owner goes, so a callback never reaches a
// C++ object that is gone. Holds a reference to the instance for as long as it is connected.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id)
      : instance_(G_OBJECT(g_object_ref(instance))), id_(id) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_ && id_ != 0 && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
    instance_.reset();
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

// Connects `callback` (a plain function taking `data` last) to `signal` of `instance`.
template <class Callback>
SignalConnection connect_signal(gpointer instance, const char* signal, Callback callback,
                                gpointer data) {
  const gulong id = g_signal_connect(instance, signal, G_CALLBACK(callback), data);
  return SignalConnection(instance, id);
}

}  // namespace tessary
