// Packing an unpacked book folder into a zip archive in memory. The walk goes depth first, a
// folder before its contents and its contents before its next sibling, siblings in the file
// system's own order. Every file is deflated at level 6 with mode 0100644, every folder
// stored with mode 040755 and a name ending in "/", and all entries carry the one time given.
//
// A link is followed only when what it resolves to lies inside the folder, so a downloaded
// book folder cannot carry other files of the user into the interface; links pointing
// outside, broken links, FIFOs, sockets and devices are left out. A link to a folder gives a
// folder entry but is not walked into.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/timestamp.h"

namespace tessary {

struct FolderArchiveOptions {
  Timestamp modified;
  // The most bytes of file content, and of archive, the packing may take.
  uint64_t max_bytes = 0;
};

// `shown_path` is the folder as the caller named it, for the texts of walk failures.
[[nodiscard]] Result<std::string> pack_book_folder(const std::filesystem::path& folder,
                                                   std::string_view shown_path,
                                                   const FolderArchiveOptions& options);

}  // namespace tessary
