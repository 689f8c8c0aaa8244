// Holds one data file's in-process lock across a sequence that update_data_file cannot carry
// alone (a load-change-save that saves a second file in between, or a removal), so no two
// rounds on the same file inside the program interleave.
#pragma once

#include <mutex>
#include <string_view>

#include "platform/data_file.h"
#include "platform/file_locks.h"

namespace tessary {

class DataFileLock {
 public:
  // When the folder cannot be resolved there is nothing to guard: the load fails anyway.
  DataFileLock(const DataFileContext& context, std::string_view file_name) {
    if (auto path = data_file_path(context, file_name)) lock_ = std::unique_lock(file_lock(*path));
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tessary
