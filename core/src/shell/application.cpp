#include "shell/application.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/migration.h"
#include "platform/user_dirs.h"
#include "shell/logic/shell_error.h"
#include "shell/startup.h"

namespace tessary {

namespace {

// WebKit's own switch for remote automation: WebKitWebDriver starts the program with it set.
// Automation is allowed only then, so an ordinary run opens no door to a driver.
bool automation_requested() { return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

// Local storage and the web view's other data live in the user's data folder under the
// application identifier, its caches in the cache folder; with no home folder at all the
// run keeps them in memory only.
GObjectPtr<WebKitWebsiteDataManager> make_data_manager(std::string_view identifier) {
  const UserEnvironment environment = process_environment();
  const auto data = xdg_base_dir(environment, "XDG_DATA_HOME", ".local/share");
  const auto cache = xdg_base_dir(environment, "XDG_CACHE_HOME", ".cache");
  if (!data || !cache) return adopt_ref(webkit_website_data_manager_new_ephemeral());
  const std::string data_dir = (*data / identifier).string();
  const std::string cache_dir = (*cache / identifier).string();
  return adopt_ref(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr)));
}

}  // namespace

Application::Application(AppContext context, ProcessImage process)
    : context_(std::move(context)),
      process_(std::move(process)),
      automation_(automation_requested()),
      secrets_(LocalSecretStore::for_current_user()),
      data_manager_(make_data_manager(context_.identifier)),
      web_context_(
          adopt_ref(webkit_web_context_new_with_website_data_manager(data_manager_.get()))),
      scheme_(context_),
      content_manager_(adopt_ref(webkit_user_content_manager_new())),
      bridge_(content_manager_.get()),
      handle_{.config_dir = config_dir_,
              .events = bridge_,
              .files = default_file_system(),
              .clock = system_clock(),
              .secrets = secrets_},
      commands_(std::make_unique<CommandHandler>(handle_, kDefaultWorkerThreads)) {
  // The interface is a document viewer: no page cache of visited sites is worth memory.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  scheme_.register_on(web_context_.get());
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    signals_.push_back(connect_signal(web_context_.get(), "automation-started",
                                      &Application::on_automation_started, this));
  }
}

Application::~Application() { signals_.clear(); }

void Application::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  auto* app = static_cast<Application*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app->context_.product_name).c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(app->context_.version.major),
                                      static_cast<guint64>(app->context_.version.minor),
                                      static_cast<guint64>(app->context_.version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the one window of the program rather than opening browser windows.
  app->signals_.push_back(connect_signal(
      session, "create-web-view",
      +[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
        auto* application = static_cast<Application*>(data);
        return application->window_ ? application->window_->view() : nullptr;
      },
      app));
}

void Application::ready() {
  window_ = std::make_unique<MainWindow>(
      context_, process_,
      MainWindowOptions{.web_context = web_context_.get(),
                        .content_manager = content_manager_.get(),
                        .controlled_by_automation = automation_,
                        .on_page_replaced = [this] {
                          if (plugins_) plugins_->forget_listeners();
                        }});
  plugins_ = std::make_unique<PluginRouter>(*window_, std::string(context_.version_text));
  window_->show_and_load();
  bridge_.attach(window_->view(), *plugins_, *commands_);

  const Status migrated = migrate_legacy_app_data(config_dir_, default_file_system());
  if (!migrated) {
    fatal(shell_message(ShellError::SetupFailed,
                        {shell_message(ShellError::SetupHookFailed, {migrated.error()})}));
  }
}

}  // namespace tessary
