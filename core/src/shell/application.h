// The assembled application: the web context serving the embedded interface, the bridge, the
// plugins, the command handler, and (from the ready step on) the window "main".
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "commands/app_handle.h"
#include "commands/dispatch.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "platform/secret_store.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"
#include "shell/logic/app_context.h"
#include "shell/logic/plugin_router.h"
#include "shell/main_window.h"

namespace tessary {

class Application {
 public:
  Application(AppContext context, ProcessImage process);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // The event loop's ready step: the window opens and starts loading the start page, then
  // the setup hook (the legacy data migration) runs. Nothing the page sends is answered
  // before this returns. A failed migration ends the process.
  void ready();

 private:
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);

  AppContext context_;
  ProcessImage process_;
  bool automation_ = false;

  ConfigDirResolver config_dir_;
  LocalSecretStore secrets_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> web_context_;
  AssetScheme scheme_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  Bridge bridge_;
  AppHandle handle_;
  std::unique_ptr<CommandHandler> commands_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<PluginRouter> plugins_;
  std::vector<SignalConnection> signals_;
};

}  // namespace tessary
