// What the interface may ask of the window and the plugins. The application's own commands
// need no grant; every "plugin:" operation must be in the granted table below, and is refused
// otherwise, whatever the framework would call it. Calls are accepted only from the main
// frame of the application's own pages, and navigation is held to those pages.
#pragma once

#include <optional>
#include <string_view>

namespace tessary {

// The scheme and host the embedded interface is served from.
inline constexpr std::string_view kAppScheme = "tessary";
inline constexpr std::string_view kAppOrigin = "tessary://localhost";
inline constexpr std::string_view kStartPageUri = "tessary://localhost/index.html";

inline constexpr std::string_view kPluginPrefix = "plugin:";

// The operations the interface uses, each granted to the window "main" on the embedded pages.
enum class PluginOperation : unsigned char {
  AppVersion,
  DialogOpen,
  EventListen,
  EventUnlisten,
  OpenerOpenUrl,
  ProcessRestart,
  ResourceClose,
  WindowSetSizeConstraints,
  WindowSetTitle,
};

struct GrantedOperation {
  std::string_view name;
  PluginOperation operation;
};

// Sorted by name. Setting the window's size, or only its minimum size, is deliberately not
// here: the interface may constrain the window, not resize it.
inline constexpr GrantedOperation kGrantedOperations[] = {
    {"plugin:app|version", PluginOperation::AppVersion},
    {"plugin:dialog|open", PluginOperation::DialogOpen},
    {"plugin:event|listen", PluginOperation::EventListen},
    {"plugin:event|unlisten", PluginOperation::EventUnlisten},
    {"plugin:opener|open_url", PluginOperation::OpenerOpenUrl},
    {"plugin:process|restart", PluginOperation::ProcessRestart},
    {"plugin:resources|close", PluginOperation::ResourceClose},
    {"plugin:window|set_size_constraints", PluginOperation::WindowSetSizeConstraints},
    {"plugin:window|set_title", PluginOperation::WindowSetTitle},
};

// The granted operation of this exact name, or nothing: the call is then refused.
std::optional<PluginOperation> granted_operation(std::string_view name);

// Whether the opener may hand this address to the default application: only the schemes
// http, https, mailto and tel (compared without regard to case), never file or javascript.
bool opener_may_open(std::string_view url);

// Whether the address is one of the application's own embedded pages.
bool is_app_page(std::string_view uri);

// A navigation the web view asks about.
struct NavigationRequest {
  std::string_view uri;
  bool link_click = false;   // a click on a link, as opposed to script or a form
  bool new_window = false;   // target "_blank" or window.open
  unsigned mouse_button = 0; // 1 is the primary button
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
};

enum class NavigationVerdict : unsigned char { Allow, OpenExternally, Refuse };

// Documents stay on the application's pages, or are about:blank, about:srcdoc or blob:
// documents, which book frames need. (WebKitGTK does not say which frame a navigation is for;
// a main frame that lands on one of those is no application page, so the bridge refuses its
// calls.) A primary-button link click without Meta or Alt, aimed at a new window or made with
// Ctrl or Shift, opens an address the opener allows in the default application; so does any
// other link click that would leave the application. Everything else is refused.
NavigationVerdict judge_navigation(const NavigationRequest& request);

}  // namespace tessary
