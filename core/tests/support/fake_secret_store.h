// FOR TESTS ONLY: a secret store that protects nothing. Its "protected" form is a marker and
// the hexadecimal bytes of the plain text, so store tests can check what a file holds without
// a master secret, and can make protect or unprotect fail on demand.
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_store.h"

namespace tessary::test_support {

inline constexpr std::string_view kFakeProtectedPrefix = "fake-protected:";

class ReversibleFakeSecretStore final : public SecretStore {
 public:
  Result<std::string> protect(std::string_view plain) override;
  Result<std::string> unprotect(std::string_view stored) override;
  bool is_protected(std::string_view stored) const override;
  Status check_usable() override;

  // The texts of the real store, so callers see the same failures.
  bool fail_protect = false;
  bool fail_unprotect = false;
  bool fail_check = false;  // as for a master secret of the wrong mode
};

// The fake's protected form of `plain`, for building fixtures.
std::string fake_protected(std::string_view plain);

}  // namespace tessary::test_support
