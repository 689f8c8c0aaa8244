// The window "main": a GTK window holding the web view that shows the embedded interface, and
// the window side of the plugin operations (title, size constraints, the open-file dialog,
// opening addresses, restarting).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/logic/app_context.h"
#include "shell/logic/plugin_router.h"

namespace tessary {

// The program's own path and arguments, recorded at start so a restart runs the same program
// even if its file has since been replaced.
struct ProcessImage {
  std::string executable;
  std::vector<std::string> arguments;
};
ProcessImage record_process_image(int argc, char** argv);

struct MainWindowOptions {
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  bool controlled_by_automation = false;
  // The page was replaced by another document (a reload or a navigation).
  std::function<void()> on_page_replaced;
};

class MainWindow final : public WindowHost {
 public:
  MainWindow(const AppContext& context, ProcessImage process, MainWindowOptions options);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  WebKitWebView* view() const { return view_.get(); }
  void show_and_load();

  void set_title(const std::string& title) override;
  void set_size_constraints(const SizeConstraints& constraints) override;
  void show_open_dialog(const OpenDialogOptions& options,
                        std::function<void(DialogOutcome)> done) override;
  Status open_url(const std::string& url) override;
  Status restart() override;

 private:
  struct PendingDialog;

  void build_window();
  void build_view(const MainWindowOptions& options);
  void connect_signals();
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer pending);
  bool decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  const AppContext& context_;
  ProcessImage process_;
  std::function<void()> on_page_replaced_;
  ToplevelPtr window_;
  GObjectPtr<WebKitWebView> view_;
  std::list<std::unique_ptr<PendingDialog>> dialogs_;
  std::vector<SignalConnection> signals_;  // declared last: disconnected first
};

}  // namespace tessary
