// What a command body receives of the application: where the data files are, how files are
// touched, the clock, the key protection and the way to tell the interface about progress.
// Never a window: bodies run on worker threads as well as on the event-loop thread, and only
// the shell knows GTK.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "platform/secret_store.h"

namespace tessary {

// Sends one event to every listener of the interface. Thread-safe; the payload is compact
// JSON. Events and answers reach the interface in the order they were handed over.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// Borrowed references: the shell (or the headless runner, or a test) owns every part and
// keeps it alive for as long as commands run. All parts are safe to use from any thread.
struct AppHandle {
  const ConfigDirResolver& config_dir;
  EventEmitter& events;
  FileSystem& files;
  Clock& clock;
  SecretStore& secrets;
};

// The configuration folder (not created here), or "Failed to resolve app config directory.".
inline Result<std::filesystem::path> app_config_dir(const AppHandle& app) {
  return app.config_dir.app_config_dir();
}

// What the stores need to load and save their data files.
inline DataFileContext data_file_context(const AppHandle& app) {
  return DataFileContext{app.config_dir, app.files};
}

}  // namespace tessary
