// Per-user data protection for API keys at rest. In memory and in command arguments a key is
// the key itself; in a data file it is kept only in a protected form that the same user on the
// same machine can turn back. No message of this module ever carries a key or its protected
// form, and nothing here falls back to clear text: a failure to protect fails the save.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/user_dirs.h"

namespace tessary {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The protected text form of `plain`, fit for a JSON string.
  virtual Result<std::string> protect(std::string_view plain) = 0;
  // The plain text back, or an error when the form is damaged or made for another user,
  // another machine or another master secret.
  virtual Result<std::string> unprotect(std::string_view stored) = 0;
  // Whether `stored` is in this store's protected form (else it is a key kept in the clear).
  virtual bool is_protected(std::string_view stored) const = 0;
  // Whether a save may go ahead: a master secret that is there but unusable (wrong owner,
  // mode, type or size) fails here. Every save of a file that holds keys asks first, also when
  // it has no key to protect, so keys that no longer open are never quietly dropped from the
  // file while the master secret is broken; the user sees why and can repair it.
  virtual Status check_usable() = 0;
};

// A key as a data file holds it, turned back into the key. A protected form is unprotected,
// and one that cannot be (another user or machine) reads as no key. Any other text is a key
// written in the clear, taken as it is; the store protects it at its next save.
std::optional<std::string> reveal_stored_key(SecretStore& secrets, std::string_view stored);

// The one catalogue of this module's messages.
enum class SecretError : unsigned char {
  StateDirUnresolved,
  MachineIdUnavailable,
  CryptoUnavailable,
  MasterSecretMissing,
  MasterSecretUnreadable,
  MasterSecretNotPrivate,
  MasterSecretMalformed,
  MasterSecretUncreatable,
  NotProtected,
  Malformed,
  NotForThisUser,
  ProtectFailed,
  Count,
};

struct SecretErrorText {
  SecretError code;
  std::string_view text;
};

inline constexpr SecretErrorText kSecretMessages[] = {
    {SecretError::StateDirUnresolved, "Failed to resolve the user state directory."},
    {SecretError::MachineIdUnavailable, "Failed to read the machine id."},
    {SecretError::CryptoUnavailable, "Failed to initialise the cryptography library."},
    {SecretError::MasterSecretMissing, "The master secret of the API keys does not exist."},
    {SecretError::MasterSecretUnreadable, "Failed to read the master secret of the API keys"},
    {SecretError::MasterSecretNotPrivate,
     "The master secret of the API keys must be a regular file of this user with mode 0600"},
    {SecretError::MasterSecretMalformed,
     "The master secret of the API keys must hold exactly 32 bytes"},
    {SecretError::MasterSecretUncreatable, "Failed to create the master secret of the API keys"},
    {SecretError::NotProtected, "The stored API key is not in the protected form."},
    {SecretError::Malformed, "The protected API key is malformed."},
    {SecretError::NotForThisUser,
     "The protected API key cannot be read by this user on this machine."},
    {SecretError::ProtectFailed, "Failed to protect the API key."},
};
static_assert(std::size(kSecretMessages) == static_cast<size_t>(SecretError::Count));

constexpr std::string_view secret_message(SecretError code) {
  return kSecretMessages[static_cast<size_t>(code)].text;
}

// The message alone, or "{message}: {cause}" for those that carry an OS reason or the master
// secret's path.
Error secret_error(SecretError code, std::string_view cause = {});

// What the key is bound to besides the master secret: a protected form made for one machine
// and user does not open for another.
struct SecretBinding {
  std::string machine_id;
  uint32_t user_id = 0;
};

// systemd's machine id, and the D-Bus copy older systems keep instead.
inline constexpr std::array<std::string_view, 2> kMachineIdFiles = {"/etc/machine-id",
                                                                    "/var/lib/dbus/machine-id"};

// The first of `candidates` that holds a non-blank id, trimmed.
Result<std::string> read_machine_id(std::span<const std::string_view> candidates = kMachineIdFiles);

// Where the master secret lives: the user's state folder ($XDG_STATE_HOME when absolute, else
// $HOME/.local/state) joined with the application identifier. It is outside the configuration
// folder, so a copy of the data files carries no means to open their keys.
Result<std::filesystem::path> secret_state_dir(const UserEnvironment& environment);

// The master secret's file in the state folder.
inline constexpr std::string_view kMasterSecretFileName = "api_key_master_secret";
// The protected form: this prefix, then base64 of nonce and ciphertext. The prefix names the
// format version and is authenticated with the ciphertext.
inline constexpr std::string_view kProtectedPrefix = "tessary-protected:v1:";

// XChaCha20-Poly1305 (libsodium) under a key derived from a random 32-byte master secret,
// the machine id and the user id. The master secret lives in a 0600 file in the user's state
// folder, apart from the configuration folder, so a copy of the data files alone opens nothing.
// It is created by the first protect; unprotect never creates it. Every call reads it afresh,
// so the store holds no secret between calls and may be used from any thread.
class LocalSecretStore final : public SecretStore {
 public:
  // The process's user: the state folder of `secret_state_dir`; the system's machine id; the
  // real user id. A part that cannot be found fails every call.
  static LocalSecretStore for_current_user();
  // An explicit state folder (the one that holds the master secret file) and binding.
  LocalSecretStore(std::filesystem::path state_dir, SecretBinding binding);

  Result<std::string> protect(std::string_view plain) override;
  Result<std::string> unprotect(std::string_view stored) override;
  bool is_protected(std::string_view stored) const override;
  Status check_usable() override;

 private:
  LocalSecretStore(Result<std::filesystem::path> state_dir, Result<SecretBinding> binding);

  Result<std::filesystem::path> state_dir_;
  Result<SecretBinding> binding_;
};

}  // namespace tessary
