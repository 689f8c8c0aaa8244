// The plugin operations the interface calls ("plugin:window|set_title" and the like): checked
// against the granted table, decoded, and carried out through the window host, which the GTK
// side implements. Every call is answered exactly once through its responder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/responder.h"
#include "common/result.h"
#include "json/value.h"

namespace tessary {

// In logical pixels; an absent bound is no bound.
struct SizeConstraints {
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched in either case
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  bool multiple = false;
};

// The chosen files' paths; empty when the user cancelled.
using DialogOutcome = Result<std::vector<std::string>>;

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_size_constraints(const SizeConstraints& constraints) = 0;
  // Shows the dialog and returns at once; `done` is called later on the same thread.
  virtual void show_open_dialog(const OpenDialogOptions& options,
                                std::function<void(DialogOutcome)> done) = 0;
  // Hands an allowed address to the default application.
  virtual Status open_url(const std::string& url) = 0;
  // Replaces the process with a fresh start of the program; returns only on failure.
  virtual Status restart() = 0;
};

// A shell glob matching a file extension in either case: "pdf" → "*.[pP][dD][fF]".
std::string extension_glob(std::string_view extension);

// Whether an event name is one the bridge carries: letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

class PluginRouter {
 public:
  PluginRouter(WindowHost& host, std::string app_version);

  // Carries out `name` (which begins with "plugin:") or refuses it.
  void handle(std::string_view name, const json::Value* args, Responder responder);

  // Whether the page has a listener for this event. Safe from any thread.
  bool has_listener(std::string_view event) const;
  // The page was replaced: its listeners are gone with it.
  void forget_listeners();

 private:
  void listen(const json::Value* args, std::string_view name, Responder& responder);
  void unlisten(const json::Value* args, std::string_view name, Responder& responder);

  WindowHost& host_;
  std::string app_version_;
  mutable std::mutex listeners_mutex_;
  std::map<std::string, std::set<uint64_t>, std::less<>> listeners_;
};

}  // namespace tessary
