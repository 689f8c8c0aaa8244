// The shell's one catalogue of messages: start-up failures, refused bridge calls and plugin
// failures. Each "{}" is filled, in order, by shell_message.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace tessary {

enum class ShellError : unsigned char {
  ThreadUnavailable,  // the system's reason
  ContextFailed,      // what went wrong
  BuildFailed,        // what went wrong
  SetupFailed,        // the wrapped hook failure or the window failure
  SetupHookFailed,    // the migration's message
  OutsideApp,
  MalformedCall,      // what was wrong with it
  NotAllowed,         // the operation's name
  UrlNotAllowed,      // the address
  OpenUrlFailed,      // the address, the system's reason
  RestartFailed,      // the system's reason
  DialogFailed,       // the system's reason
  ResourceNotOpen,    // the resource id
  InvalidArgs,        // key, operation, decoding message
  InvalidEventName,   // the name
  AssetDamaged,       // the asset's path
  InvalidVersion,     // the version text
  AssetsUnsorted,
  NoStartPage,
  MalformedScriptHash,  // the hash as found
  AssetNotFound,      // the address
  Count,
};

struct ShellErrorText {
  ShellError code;
  std::string_view text;
};

inline constexpr ShellErrorText kShellMessages[] = {
    {ShellError::ThreadUnavailable, "unable to create thread with 8MiB stack: {}"},
    {ShellError::ContextFailed, "the generated context failed during creation: {}"},
    {ShellError::BuildFailed, "Failed to build the application: {}"},
    {ShellError::SetupFailed, "Failed to setup app: {}"},
    {ShellError::SetupHookFailed, "error encountered during setup hook: {}"},
    {ShellError::OutsideApp,
     "Calls are accepted only from the main frame of the application's own pages."},
    {ShellError::MalformedCall, "Malformed call: {}"},
    {ShellError::NotAllowed, "{} not allowed"},
    {ShellError::UrlNotAllowed, "Not allowed to open url {}"},
    {ShellError::OpenUrlFailed, "Failed to open url {}: {}"},
    {ShellError::RestartFailed, "Failed to restart the application: {}"},
    {ShellError::DialogFailed, "Failed to show the file dialog: {}"},
    {ShellError::ResourceNotOpen, "resource id {} is not open"},
    {ShellError::InvalidArgs, "invalid args `{}` for command `{}`: {}"},
    {ShellError::InvalidEventName,
     "Event name {} is not allowed: only letters, digits, '-', '/', ':' and '_' may be used"},
    {ShellError::AssetDamaged, "The embedded asset {} is damaged."},
    {ShellError::InvalidVersion, "invalid version `{}`"},
    {ShellError::AssetsUnsorted, "the embedded asset table is not sorted by path"},
    {ShellError::NoStartPage, "the embedded assets have no start page"},
    {ShellError::MalformedScriptHash, "malformed script hash {}"},
    {ShellError::AssetNotFound, "Not found: {}"},
};
static_assert(std::size(kShellMessages) == static_cast<size_t>(ShellError::Count));

// The text with its placeholders filled in order; missing arguments leave "{}" in place.
std::string shell_message(ShellError code, std::initializer_list<std::string_view> args = {});

}  // namespace tessary
