/*
 * Builds the GTK top-level window with its WebKit view and acts as the WindowHost that the plugin
 * router calls. The constructor builds the window, then the view inside it, then the signals that
 * use both; show_and_load must then be called to display the window and load the start page. Every
 * navigation the view asks about is passed to judge_navigation. Each open file dialog stays in
 * dialogs_ until its response arrives, when it is removed and its callback runs. A restart runs
 * the recorded executable again with the recorded arguments.
 */
#include "shell/main_window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "shell/logic/permissions.h"
#include "shell/logic/shell_error.h"

namespace tessary {

// Ties one shown dialog to its callback; owner lets the static response handler reach the window's
// list.
struct MainWindow::PendingDialog {
  MainWindow* owner = nullptr;
  GObjectPtr<GtkFileChooserNative> dialog;
  std::function<void(DialogOutcome)> done;
  SignalConnection response;
};

// The running binary's path is read from /proc/self/exe; if the link cannot be read, argv[0] is
// used instead, or an empty string when argc is 0.
ProcessImage record_process_image(int argc, char** argv) {
  ProcessImage image;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  image.executable = error ? std::string(argc > 0 ? argv[0] : "") : self.string();
  for (int i = 0; i < argc; ++i) image.arguments.emplace_back(argv[i]);
  return image;
}

// The order matters: the view is added to the window, and the signals connect to both.
MainWindow::MainWindow(const AppContext& context, ProcessImage process, MainWindowOptions options)
    : context_(context),
      process_(std::move(process)),
      on_page_replaced_(std::move(options.on_page_replaced)) {
  build_window();
  build_view(options);
  connect_signals();
}

// Pending dialogs are destroyed first, so their callbacks are dropped without ever running; the
// window's signal connections go after them.
MainWindow::~MainWindow() {
  dialogs_.clear();
  signals_.clear();
}

void MainWindow::build_window() {
  const WindowConfig& config = context_.window;
  // GTK owns top-level windows, so an extra reference is taken for window_ to hold its own.
  window_.reset(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // The name "main" is what the selector window#main in the CSS below matches.
  gtk_widget_set_name(window_.get(), "main");

  // The window's own background shows until the web view paints; keep it the page's colour.
  char css[96];
  // Each channel is written as two hex digits: red 255, green 0, blue 16 give "#ff0010".
  std::snprintf(css, sizeof css, "window#main { background-color: #%02x%02x%02x; }",
                config.background.red, config.background.green, config.background.blue);
  GObjectPtr<GtkCssProvider> provider = adopt_ref(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_.get()),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  const auto icon = window_icon_rgba();
  GBytesPtr pixels(g_bytes_new(icon.data(), icon.size()));
  // The icon bytes are read as RGBA with alpha, 8 bits per channel, so each row is the width times
  // 4 bytes.
  GObjectPtr<GdkPixbuf> pixbuf = adopt_ref(gdk_pixbuf_new_from_bytes(
      pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
      kWindowIconSize * 4));
  gtk_window_set_icon(window, pixbuf.get());
}

void MainWindow::build_view(const MainWindowOptions& options) {
  GObjectPtr<WebKitSettings> settings = adopt_ref(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);

  // The property list passed to g_object_new ends with nullptr.
  view_ = take_ref(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", options.web_context, "user-content-manager",
      options.content_manager, "settings", settings.get(), "is-controlled-by-automation",
      options.controlled_by_automation ? TRUE : FALSE, nullptr)));
  const Rgba& bg = context_.window.background;
  // Channels from 0 to 255 are scaled to GDK's 0 to 1 range, so 128 becomes about 0.502.
  const GdkRGBA background{bg.red / 255.0, bg.green / 255.0, bg.blue / 255.0, bg.alpha / 255.0};
  webkit_web_view_set_background_color(view_.get(), &background);
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_.get()));
}

void MainWindow::connect_signals() {
  // Closing the window ends the event loop; the process then exits with status 0.
  signals_.push_back(connect_signal(
      window_.get(), "destroy", +[](GtkWidget*, gpointer) { gtk_main_quit(); }, nullptr));
  // A page's window.close() and an automation session's close end the program the same way.
  signals_.push_back(connect_signal(
      view_.get(), "close",
      +[](WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); },
      window_.get()));
  signals_.push_back(
      connect_signal(view_.get(), "decide-policy", &MainWindow::on_decide_policy, this));
  signals_.push_back(
      connect_signal(view_.get(), "load-changed", &MainWindow::on_load_changed, this));
  // No new windows, and no device, location or notification grants for any page.
  signals_.push_back(connect_signal(
      view_.get(), "create",
      +[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; },
      nullptr));
  signals_.push_back(connect_signal(
      view_.get(), "permission-request",
      +[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
        // Returning TRUE marks the request as handled, so no default handling follows the denial.
        webkit_permission_request_deny(request);
        return TRUE;
      },
      nullptr));
}

void MainWindow::show_and_load() {
  gtk_widget_show_all(window_.get());
  const std::string uri = std::string(kAppOrigin) + "/" + std::string(context_.window.url);
  webkit_web_view_load_uri(view_.get(), uri.c_str());
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  return static_cast<MainWindow*>(self)->decide_navigation(decision, type) ? TRUE : FALSE;
}

bool MainWindow::decide_navigation(WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type) {
  // Returning false leaves response decisions to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;  // WebKit's own handling
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  // New-window requests are navigation decisions too, so the same cast and the same judgement
  // apply to them.
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // A null URI becomes "", which has no scheme and is no application page, so it is refused.
  NavigationRequest judged{
      .uri = uri != nullptr ? uri : "",
      .link_click = webkit_navigation_action_get_navigation_type(action) ==
                    WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .new_window = new_window,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
  };
  // Every verdict settles the decision itself and returns TRUE, so WebKit's default handling never
  // overrides it.
  switch (judge_navigation(judged)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      return true;
    case NavigationVerdict::OpenExternally:
      // The in-view navigation is ignored before the address is handed off; a launch failure is
      // discarded and the page learns nothing of it.
      webkit_policy_decision_ignore(decision);
      (void)open_url(std::string(judged.uri));
      return true;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      return true;
  }
  // Only reached for a verdict value no case handles; it is refused.
  webkit_policy_decision_ignore(decision);
  return true;
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // The owner's callback runs on every committed load, the first page included.
  if (event == WEBKIT_LOAD_COMMITTED && window->on_page_replaced_) window->on_page_replaced_();
}

void MainWindow::set_title(const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(window_.get()), title.c_str());
}

void MainWindow::set_size_constraints(const SizeConstraints& constraints) {
  // Rounds to whole pixels and caps at INT_MAX / 2, so 320.6 becomes 321; an absent bound takes
  // the given default.
  const auto pixels = [](std::optional<double> size, int absent) {
    if (!size) return absent;
    return static_cast<int>(std::lround(std::min(*size, static_cast<double>(INT_MAX / 2))));
  };
  GdkGeometry geometry{};
  int hints = 0;
  // When only one minimum is given, the other becomes 0: minWidth 400 alone gives a minimum of 400
  // by 0.
  if (constraints.min_width || constraints.min_height) {
    geometry.min_width = pixels(constraints.min_width, 0);
    geometry.min_height = pixels(constraints.min_height, 0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (constraints.max_width || constraints.max_height) {
    // An absent maximum becomes INT_MAX / 2, which acts as no limit on that side.
    geometry.max_width = pixels(constraints.max_width, INT_MAX / 2);
    geometry.max_height = pixels(constraints.max_height, INT_MAX / 2);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // With no bounds at all, a null geometry and an empty mask are passed, which clears earlier
  // hints.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_.get()), nullptr,
                                hints != 0 ? &geometry : nullptr,
                                static_cast<GdkWindowHints>(hints));
}

void MainWindow::show_open_dialog(const OpenDialogOptions& options,
                                  std::function<void(DialogOutcome)> done) {
  auto pending = std::make_unique<PendingDialog>();
  pending->owner = this;
  pending->done = std::move(done);
  // With no title the dialog is titled "Open".
  pending->dialog = adopt_ref(gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : "Open", GTK_WINDOW(window_.get()),
      GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, options.multiple ? TRUE : FALSE);
  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating: the chooser sinks it
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), TRUE);
  // The pointer is taken before the move; the unique_ptr keeps the object at the same address
  // inside dialogs_.
  PendingDialog* raw = pending.get();
  pending->response =
      connect_signal(pending->dialog.get(), "response", &MainWindow::on_dialog_response, raw);
  dialogs_.push_back(std::move(pending));
  // The dialog is shown only after it is registered, so its response always finds its entry.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(raw->dialog.get()));
}

void MainWindow::on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      // GCharPtr takes each path string and frees it; the list itself is freed after the loop.
      GCharPtr path(static_cast<char*>(item->data));
      if (path) paths.emplace_back(path.get());
    }
    g_slist_free(files);
  }
  // The callback and the owner are taken out before remove_if destroys the PendingDialog that
  // holds them.
  auto done = std::move(pending->done);
  MainWindow* owner = pending->owner;
  // The dialog object stays alive until its signal emission ends (GLib holds a reference).
  owner->dialogs_.remove_if([pending](const auto& p) { return p.get() == pending; });
  // A cancelled or closed dialog delivers an empty list, which the router answers with null.
  if (done) done(DialogOutcome(std::move(paths)));
}

Status MainWindow::open_url(const std::string& url) {
  // The scheme is checked here too, because decide_navigation calls this directly, not only the
  // router.
  if (!opener_may_open(url)) return Error{shell_message(ShellError::UrlNotAllowed, {url})};
  GError* raw_error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return Error{shell_message(ShellError::OpenUrlFailed,
                               {url, error ? error->message : "unknown error"})};
  }
  return Status::success();
}

Status MainWindow::restart() {
  std::vector<char*> argv;
  // execv needs non-const pointers and a trailing nullptr; the pointers point into
  // process_.arguments.
  for (std::string& argument : process_.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(process_.executable.c_str(), argv.data());
  // execv returns only on failure, with errno set to the reason.
  return Error{shell_message(ShellError::RestartFailed, {std::strerror(errno)})};
}

}  // namespace tessary
