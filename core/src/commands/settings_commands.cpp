// The settings commands are the store operations of the same name, run against the handle's
// configuration folder, files and key protection.
#include "commands/settings_commands.h"

#include <utility>

#include "stores/provider_store.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

// Every command below builds its store context here, so all of them reach the handle's
// configuration folder, files and key protection the same way that EngineContext::settings does.
SettingsStoreContext settings_context(const AppHandle& app) {
  return SettingsStoreContext{app.config_dir, app.files, app.secrets};
}

}  // namespace

Result<AppSettings> cmd_get_app_settings(AppHandle& app) {
  return get_app_settings(settings_context(app));
}

// The settings come by value from the command table and go to the store as a named value. Whatever
// the store returns, the settings or its error, passes back unchanged.
Result<AppSettings> cmd_save_app_settings(AppHandle& app, AppSettings settings) {
  return save_app_settings(settings_context(app), settings);
}

Result<TranslationProviders> cmd_get_translation_providers(AppHandle& app) {
  return get_translation_providers(settings_context(app));
}

Result<TranslationProviders> cmd_save_translation_providers(AppHandle& app,
                                                            TranslationProviders providers) {
  return save_translation_providers(settings_context(app), providers);
}

Status cmd_save_openrouter_key(AppHandle& app, std::string key) {
  return save_openrouter_key(settings_context(app), key);
}

Result<OpenRouterKeyInfo> cmd_get_openrouter_key_info(AppHandle& app) {
  return get_openrouter_key_info(settings_context(app));
}

}  // namespace tessary
