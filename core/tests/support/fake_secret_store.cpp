/*
 * Implements the reversible fake store: protect writes the marker prefix followed by two lowercase
 * hex digits per byte, and unprotect reverses that after checking the prefix, the even length and
 * every digit. The fail flags are checked before any encoding; protect also runs check_usable, so
 * fail_check makes it fail too.
 */
#include "support/fake_secret_store.h"

#include <utility>

namespace tessary::test_support {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Accepts only lowercase hex, as fake_protected writes it; any other character gives -1, which
// unprotect reports as Malformed.
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

std::string fake_protected(std::string_view plain) {
  std::string text(kFakeProtectedPrefix);
  // Taken as unsigned char so the shift stays in 0..255; for example 'A' (0x41) becomes "41".
  for (unsigned char byte : plain) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

Result<std::string> ReversibleFakeSecretStore::protect(std::string_view plain) {
  if (fail_protect) return secret_error(SecretError::ProtectFailed);
  if (auto usable = check_usable(); !usable) return std::move(usable).take_error();
  return fake_protected(plain);
}

Result<std::string> ReversibleFakeSecretStore::unprotect(std::string_view stored) {
  // The prefix check comes before fail_unprotect, so text without the marker reports NotProtected
  // even when failure is forced.
  if (!is_protected(stored)) return secret_error(SecretError::NotProtected);
  if (fail_unprotect) return secret_error(SecretError::NotForThisUser);
  const std::string_view hex = stored.substr(kFakeProtectedPrefix.size());
  if (hex.size() % 2 != 0) return secret_error(SecretError::Malformed);
  std::string plain;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_value(hex[i]);
    const int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) return secret_error(SecretError::Malformed);
    plain += static_cast<char>(high * 16 + low);
  }
  return plain;
}

Status ReversibleFakeSecretStore::check_usable() {
  if (fail_check) {
    return secret_error(SecretError::MasterSecretNotPrivate, "/state/api_key_master_secret");
  }
  return Status::success();
}

bool ReversibleFakeSecretStore::is_protected(std::string_view stored) const {
  return stored.starts_with(kFakeProtectedPrefix);
}

}  // namespace tessary::test_support
