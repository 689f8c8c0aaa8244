/*
 * The shared file steps for every store. Each operation first resolves the path through the
 * resolver, then probes, reads, creates folders, replaces or removes through the FileSystem.
 * Folder-resolution and folder-creation failures come back unwrapped. Probe, read, UTF-8 and
 * replace failures are put into the store's wording.
 */
#include "platform/data_file.h"

#include "common/text.h"

namespace tessary {

// The constructor guarantees that "{}" is present, so slot is never npos. Only the first "{}" is
// replaced: with "cannot read: {}" and cause "x", the text before it ("cannot read: ") is followed
// by "x" and by whatever follows position slot + 2.
std::string ErrorWording::apply(std::string_view cause) const {
  const size_t slot = text_.find("{}");
  std::string text(text_.substr(0, slot));
  text += cause;
  text += text_.substr(slot + 2);
  return text;
}

Result<std::filesystem::path> data_file_path(const DataFileContext& context,
                                             std::string_view file_name) {
  auto folder = context.config_dir.app_config_dir();
  if (!folder) return std::move(folder).take_error();
  return *folder / file_name;
}

Result<std::optional<std::string>> read_data_file_text(const DataFileContext& context,
                                                       std::string_view file_name,
                                                       const DataFileWording& wording) {
  auto path = data_file_path(context, file_name);
  if (!path) return std::move(path).take_error();
  // Only a file that is not there reads as the store's empty or default record. A file that is
  // there but whose metadata cannot be read fails the load: taking it for missing would let
  // the next save replace the user's data with defaults.
  auto present = context.files.probe(*path);
  // A probe failure, such as a permission error, fails the load in the load wording instead of
  // being taken for an absent file.
  if (!present) return make_error(wording.load.apply(present.error()));
  // An empty optional marks the file as absent; load_data_file turns it into the store's missing
  // value.
  if (!*present) return std::optional<std::string>();
  auto bytes = context.files.read_file(*path);
  if (!bytes) return make_error(wording.load.apply(bytes.error()));
  // Invalid UTF-8 is rejected here, so readers always receive valid UTF-8 text.
  if (!is_valid_utf8(*bytes)) return make_error(wording.load.apply(kInvalidUtf8));
  return std::optional<std::string>(std::move(bytes).value());
}

Result<std::filesystem::path> prepare_data_file_save(const DataFileContext& context,
                                                     std::string_view file_name) {
  auto path = data_file_path(context, file_name);
  // The resolution error is returned as it stands, not put into any wording.
  if (!path) return path;
  // Creates the configuration folder and any missing parents before the file is written. A failure
  // is the unwrapped OS text.
  if (auto made = context.files.create_dir_all(path->parent_path()); !made) {
    return std::move(made).take_error();
  }
  return path;
}

Status replace_data_file(FileSystem& files, const std::filesystem::path& path,
                         std::string_view text, const DataFileWording& wording) {
  // Only the final replace gets the save wording.
  if (auto replaced = files.replace_file_atomically(path, text); !replaced) {
    return make_error(wording.save.apply(replaced.error()));
  }
  return Status::success();
}

Status remove_file_if_present(FileSystem& files, const std::filesystem::path& path) {
  auto removed = files.remove_file(path);
  // A file that was already absent still yields a RemoveOutcome, so it counts as success; only a
  // real error fails.
  if (!removed) return std::move(removed).take_error();
  return Status::success();
}

Status remove_data_file_if_present(const DataFileContext& context, std::string_view file_name) {
  auto path = data_file_path(context, file_name);
  if (!path) return std::move(path).take_error();
  return remove_file_if_present(context.files, *path);
}

Status save_data_file_text(const DataFileContext& context, std::string_view file_name,
                           std::string_view text, const DataFileWording& wording) {
  // The folder is made before the text is written, so a fresh install can save its first file.
  auto path = prepare_data_file_save(context, file_name);
  if (!path) return std::move(path).take_error();
  return replace_data_file(context.files, *path, text, wording);
}

}  // namespace tessary
