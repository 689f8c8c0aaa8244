// What the translating commands work with: the application handle (its folder, files, clock,
// keys and events) and how exchanges reach the model services, plus the one way a preset
// becomes the parameters of a request.
#pragma once

#include <string_view>

#include "commands/app_handle.h"
#include "platform/data_file.h"
#include "providers/exchange.h"
#include "providers/request.h"
#include "records/settings.h"
#include "stores/settings_files.h"

namespace tessary {

struct EngineContext {
  AppHandle& app;
  // The program uses the defaults; tests and the runner checks point hosts at loopback.
  ExchangeOptions exchange = {};

  SettingsStoreContext settings() const {
    return SettingsStoreContext{app.config_dir, app.files, app.secrets};
  }
  DataFileContext data() const { return data_file_context(app); }
};

// A request made with a preset: its account, its model and the level its kind carries.
ChatCompletionParams preset_chat_params(const TranslationPreset& preset, float temperature,
                                        std::string_view system_prompt,
                                        std::string user_prompt);

}  // namespace tessary
