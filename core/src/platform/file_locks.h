// One mutex per data file inside the process. The translation caches are loaded, changed and
// saved both by commands on the event-loop thread and by translation tasks on worker threads;
// holding the file's lock from load to save keeps one sequence from saving over entries that
// another saved in between:
//
//   std::scoped_lock lock{file_lock(path)};
//   auto cache = load(path);  merge(cache, fresh);  save(path, cache);
#pragma once

#include <filesystem>
#include <mutex>

namespace tessary {

// The same mutex for every call with the same path (compared after lexical normalisation, so
// "a//b.json" and "a/./b.json" share one). Mutexes live for the whole process; there is one
// per data file, so the registry stays small.
std::mutex& file_lock(const std::filesystem::path& path);

}  // namespace tessary
