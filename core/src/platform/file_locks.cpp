#include "platform/file_locks.h"

#include <map>
#include <memory>
#include <string>

namespace tessary {

std::mutex& file_lock(const std::filesystem::path& path) {
  static std::mutex registry_guard;
  // unique_ptr keeps each mutex at a fixed address while the map grows.
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;

  const std::string key = path.lexically_normal().string();
  std::scoped_lock guard{registry_guard};
  auto& slot = registry[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace tessary
