#include "platform/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/unique_fd.h"
#include "platform/user_dirs.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMasterSecretBytes = 32;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Separates this use of the master secret from any later one.
constexpr std::string_view kKeyDomain = "tessary api key protection v1";
static_assert(kMasterSecretBytes >= crypto_generichash_KEYBYTES_MIN &&
              kMasterSecretBytes <= crypto_generichash_KEYBYTES_MAX);
static_assert(kKeyBytes >= crypto_generichash_BYTES_MIN &&
              kKeyBytes <= crypto_generichash_BYTES_MAX);

// Bytes of a secret, wiped when they go out of scope. Not copyable, so no stray copy survives.
template <size_t N>
class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { sodium_memzero(bytes_.data(), bytes_.size()); }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  static constexpr size_t size() { return N; }

 private:
  std::array<unsigned char, N> bytes_{};
};

using MasterSecret = SecretBytes<kMasterSecretBytes>;
using DerivedKey = SecretBytes<kKeyBytes>;

Status ensure_sodium() {
  // sodium_init is safe to call from several threads and more than once; 1 means "already".
  static const int rc = sodium_init();
  if (rc < 0) return secret_error(SecretError::CryptoUnavailable);
  return Status::success();
}

// The master secret opens every key of the user, so it must be a plain file of this user
// that nobody else can read or replace, in the way ssh treats private keys.
Status check_private_file(int fd, const fs::path& file) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return secret_error(SecretError::MasterSecretUnreadable, os_error_text(errno));
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return secret_error(SecretError::MasterSecretNotPrivate, file.string());
  }
  if (info.st_size != static_cast<off_t>(kMasterSecretBytes)) {
    return secret_error(SecretError::MasterSecretMalformed, file.string());
  }
  return Status::success();
}

Status read_exactly(int fd, const fs::path& file, unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, out + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return secret_error(SecretError::MasterSecretUnreadable, os_error_text(errno));
    }
    if (got == 0) return secret_error(SecretError::MasterSecretMalformed, file.string());
    done += static_cast<size_t>(got);
  }
  return Status::success();
}

enum class MasterSecretState { Loaded, Missing };

// O_NOFOLLOW: a symbolic link planted in place of the file is refused rather than followed.
Result<MasterSecretState> load_master_secret(const fs::path& file, MasterSecret& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return MasterSecretState::Missing;
    if (errno == ELOOP) return secret_error(SecretError::MasterSecretNotPrivate, file.string());
    return secret_error(SecretError::MasterSecretUnreadable, os_error_text(errno));
  }
  UniqueFd owner(fd);
  if (auto checked = check_private_file(owner.get(), file); !checked)
    return std::move(checked).take_error();
  if (auto read = read_exactly(owner.get(), file, out.data(), out.size()); !read)
    return std::move(read).take_error();
  return MasterSecretState::Loaded;
}

// Creates the folder and any missing parent with mode 0700, as the XDG specification asks of
// the base folders and as a folder holding a secret should be.
Status make_private_dirs(const fs::path& dir) {
  if (dir.empty() || ::mkdir(dir.c_str(), 0700) == 0) return Status::success();
  int error = errno;
  if (error == ENOENT && dir.parent_path() != dir && !dir.parent_path().empty()) {
    if (auto made = make_private_dirs(dir.parent_path()); !made) return made;
    if (::mkdir(dir.c_str(), 0700) == 0) return Status::success();
    error = errno;
  }
  struct stat info {};
  if (error == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Status::success();
  }
  return secret_error(SecretError::MasterSecretUncreatable, os_error_text(error));
}

Status write_all(int fd, const unsigned char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(fd, bytes + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return secret_error(SecretError::MasterSecretUncreatable, os_error_text(errno));
    }
    done += static_cast<size_t>(written);
  }
  return Status::success();
}

// Writes a fresh secret to a private temporary file, then links it under its name. link(2)
// never replaces an existing file, so when two callers race, both end up with the one secret
// that was linked first and no protected value is orphaned.
Status create_master_secret(const fs::path& dir, const fs::path& file, MasterSecret& out) {
  if (auto made = make_private_dirs(dir); !made) return made;
  MasterSecret fresh;
  randombytes_buf(fresh.data(), fresh.size());

  std::string temp_name =
      (dir / kTempFilePrefix).string() + std::string(kMasterSecretFileName) + "-XXXXXX";
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return secret_error(SecretError::MasterSecretUncreatable, os_error_text(errno));
  UniqueFd owner(fd);
  struct TempRemover {
    const std::string& name;
    ~TempRemover() { ::unlink(name.c_str()); }
  } remover{temp_name};

  if (auto written = write_all(owner.get(), fresh.data(), fresh.size()); !written) return written;
  if (::fsync(owner.get()) != 0) {
    return secret_error(SecretError::MasterSecretUncreatable, os_error_text(errno));
  }
  if (const int error = owner.close_checked(); error != 0) {
    return secret_error(SecretError::MasterSecretUncreatable, os_error_text(error));
  }
  if (::link(temp_name.c_str(), file.c_str()) != 0 && errno != EEXIST) {
    return secret_error(SecretError::MasterSecretUncreatable, os_error_text(errno));
  }
  auto loaded = load_master_secret(file, out);
  if (!loaded) return std::move(loaded).take_error();
  if (*loaded == MasterSecretState::Missing) return secret_error(SecretError::MasterSecretMissing);
  return Status::success();
}

void append_u32(crypto_generichash_state& state, uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  crypto_generichash_update(&state, bytes, sizeof bytes);
}

// BLAKE2b keyed with the master secret over the domain, the machine id and the user id, each
// length-prefixed so that no two bindings hash the same input.
void derive_key(const MasterSecret& master, const SecretBinding& binding, DerivedKey& key) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, master.data(), master.size(), key.size());
  append_u32(state, static_cast<uint32_t>(kKeyDomain.size()));
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kKeyDomain.data()),
                            kKeyDomain.size());
  append_u32(state, static_cast<uint32_t>(binding.machine_id.size()));
  crypto_generichash_update(&state,
                            reinterpret_cast<const unsigned char*>(binding.machine_id.data()),
                            binding.machine_id.size());
  append_u32(state, binding.user_id);
  crypto_generichash_final(&state, key.data(), key.size());
  sodium_memzero(&state, sizeof state);
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The associated data: the version prefix is authenticated, so it cannot be swapped.
constexpr std::string_view kAssociatedData = kProtectedPrefix;

std::string to_base64(const std::vector<unsigned char>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

Result<std::vector<unsigned char>> from_base64(std::string_view text) {
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return secret_error(SecretError::Malformed);
  }
  bytes.resize(length);
  return bytes;
}

// Everything a call needs before it touches a key: the library, the folder and the binding.
Status check_ready(const Result<fs::path>& state_dir, const Result<SecretBinding>& binding) {
  if (auto ready = ensure_sodium(); !ready) return ready;
  if (!state_dir) return make_error(state_dir.error());
  if (!binding) return make_error(binding.error());
  return Status::success();
}

}  // namespace

Error secret_error(SecretError code, std::string_view cause) {
  std::string text(secret_message(code));
  if (!cause.empty()) {
    text += ": ";
    text += cause;
  }
  return make_error(std::move(text));
}

std::optional<std::string> reveal_stored_key(SecretStore& secrets, std::string_view stored) {
  if (!secrets.is_protected(stored)) return std::string(stored);
  auto plain = secrets.unprotect(stored);
  if (!plain) return std::nullopt;
  return std::move(plain).value();
}

Result<std::string> read_machine_id(std::span<const std::string_view> candidates) {
  RealFileSystem files;
  for (std::string_view candidate : candidates) {
    auto text = files.read_file(fs::path(candidate));
    if (!text || is_blank(*text)) continue;
    return trimmed(*text);
  }
  return secret_error(SecretError::MachineIdUnavailable);
}

Result<fs::path> secret_state_dir(const UserEnvironment& environment) {
  const auto base = xdg_base_dir(environment, "XDG_STATE_HOME", ".local/state");
  if (!base) return secret_error(SecretError::StateDirUnresolved);
  return *base / kAppIdentifier;
}

LocalSecretStore LocalSecretStore::for_current_user() {
  Result<fs::path> state_dir = secret_state_dir(process_environment());
  auto machine_id = read_machine_id();
  Result<SecretBinding> binding =
      machine_id ? Result<SecretBinding>(SecretBinding{std::move(machine_id).value(), ::getuid()})
                 : Result<SecretBinding>(std::move(machine_id).take_error());
  return LocalSecretStore(std::move(state_dir), std::move(binding));
}

LocalSecretStore::LocalSecretStore(fs::path state_dir, SecretBinding binding)
    : state_dir_(std::move(state_dir)), binding_(std::move(binding)) {}

LocalSecretStore::LocalSecretStore(Result<fs::path> state_dir, Result<SecretBinding> binding)
    : state_dir_(std::move(state_dir)), binding_(std::move(binding)) {}

bool LocalSecretStore::is_protected(std::string_view stored) const {
  return stored.starts_with(kProtectedPrefix);
}

Result<std::string> LocalSecretStore::protect(std::string_view plain) {
  if (auto ready = check_ready(state_dir_, binding_); !ready) return std::move(ready).take_error();
  const fs::path file = *state_dir_ / kMasterSecretFileName;
  MasterSecret master;
  auto loaded = load_master_secret(file, master);
  if (!loaded) return std::move(loaded).take_error();
  if (*loaded == MasterSecretState::Missing) {
    if (auto created = create_master_secret(*state_dir_, file, master); !created) {
      return std::move(created).take_error();
    }
  }
  DerivedKey key;
  derive_key(master, *binding_, key);

  std::vector<unsigned char> sealed(kNonceBytes + plain.size() + kTagBytes);
  randombytes_buf(sealed.data(), kNonceBytes);
  unsigned long long sealed_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, &sealed_length,
                                                 bytes_of(plain), plain.size(),
                                                 bytes_of(kAssociatedData), kAssociatedData.size(),
                                                 nullptr, sealed.data(), key.data()) != 0) {
    return secret_error(SecretError::ProtectFailed);
  }
  sealed.resize(kNonceBytes + static_cast<size_t>(sealed_length));
  return std::string(kProtectedPrefix) + to_base64(sealed);
}

// Only a master secret that exists can have been used for keys already. Without one (or
// without a state folder to hold one) there is nothing to lose, and a save without keys goes
// ahead; a key to protect still fails in `protect` when its parts are missing.
Status LocalSecretStore::check_usable() {
  if (!state_dir_) return Status::success();
  MasterSecret master;
  auto loaded = load_master_secret(*state_dir_ / kMasterSecretFileName, master);
  if (!loaded) return std::move(loaded).take_error();
  if (*loaded == MasterSecretState::Missing) return Status::success();
  if (!binding_) return make_error(binding_.error());
  return Status::success();
}

Result<std::string> LocalSecretStore::unprotect(std::string_view stored) {
  if (!is_protected(stored)) return secret_error(SecretError::NotProtected);
  auto sealed = from_base64(stored.substr(kProtectedPrefix.size()));
  if (!sealed) return std::move(sealed).take_error();
  if (sealed->size() < kNonceBytes + kTagBytes) return secret_error(SecretError::Malformed);
  if (auto ready = check_ready(state_dir_, binding_); !ready) return std::move(ready).take_error();

  MasterSecret master;
  auto loaded = load_master_secret(*state_dir_ / kMasterSecretFileName, master);
  if (!loaded) return std::move(loaded).take_error();
  if (*loaded == MasterSecretState::Missing) return secret_error(SecretError::MasterSecretMissing);
  DerivedKey key;
  derive_key(master, *binding_, key);

  const size_t cipher_length = sealed->size() - kNonceBytes;
  std::string plain(cipher_length - kTagBytes, '\0');
  unsigned long long plain_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &plain_length, nullptr,
          sealed->data() + kNonceBytes, cipher_length, bytes_of(kAssociatedData),
          kAssociatedData.size(), sealed->data(), key.data()) != 0) {
    return secret_error(SecretError::NotForThisUser);
  }
  plain.resize(static_cast<size_t>(plain_length));
  return plain;
}

}  // namespace tessary
