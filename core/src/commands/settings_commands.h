// The bodies of the settings commands: application settings and presets, provider accounts
// and the API key. Each is the store operation of the same name; its row is in
// command_table.cpp, which reads the argument kinds from these parameter types.
#pragma once

#include <string>

#include "commands/app_handle.h"
#include "common/result.h"
#include "records/providers.h"
#include "records/replies.h"
#include "records/settings.h"

namespace tessary {

Result<AppSettings> cmd_get_app_settings(AppHandle& app);
Result<AppSettings> cmd_save_app_settings(AppHandle& app, AppSettings settings);
Result<TranslationProviders> cmd_get_translation_providers(AppHandle& app);
Result<TranslationProviders> cmd_save_translation_providers(AppHandle& app,
                                                            TranslationProviders providers);
Status cmd_save_openrouter_key(AppHandle& app, std::string key);
Result<OpenRouterKeyInfo> cmd_get_openrouter_key_info(AppHandle& app);

}  // namespace tessary
