#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_secret_store.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

constexpr std::string_view kApiKey = "sk-or-v1-0123456789abcdef";
const SecretBinding kBinding{.machine_id = "3d1219c7c4c5404aaa1f6d2a48adfda4", .user_id = 1000};

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class LocalSecretStoreTest : public ::testing::Test {
 protected:
  std::string protect(std::string_view plain) {
    auto stored = store_.protect(plain);
    EXPECT_TRUE(stored) << stored.error();
    return stored ? *stored : std::string();
  }

  TempDir root_;
  fs::path state_ = root_ / "state" / "tessary";
  LocalSecretStore store_{state_, kBinding};
};

class SecretRoundTrip : public LocalSecretStoreTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(SecretRoundTrip, GivesThePlainTextBack) {
  const std::string stored = protect(GetParam());
  EXPECT_TRUE(stored.starts_with(kProtectedPrefix)) << stored;
  EXPECT_TRUE(store_.is_protected(stored));
  if (GetParam().size() >= 4) {
    EXPECT_EQ(stored.find(GetParam()), std::string::npos);
  }
  auto plain = store_.unprotect(stored);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Plains, SecretRoundTrip,
    ::testing::Values(std::string(kApiKey), std::string(),
                      std::string("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xF0\x9F\x94\x91"),
                      std::string(4096, 'k')));

TEST_F(LocalSecretStoreTest, EachProtectionIsFreshAndTheMasterSecretIsPrivate) {
  const std::string first = protect(kApiKey);
  const std::string second = protect(kApiKey);
  EXPECT_NE(first, second);
  EXPECT_EQ(*store_.unprotect(first), kApiKey);
  EXPECT_EQ(*store_.unprotect(second), kApiKey);

  EXPECT_EQ(mode_of(state_ / kMasterSecretFileName), 0600u);
  EXPECT_EQ(fs::file_size(state_ / kMasterSecretFileName), 32u);
  EXPECT_EQ(mode_of(state_), 0700u);
  EXPECT_EQ(test_support::list_names(state_),
            std::vector<std::string>{std::string(kMasterSecretFileName)});
}

TEST_F(LocalSecretStoreTest, UnprotectNeverCreatesTheMasterSecret) {
  LocalSecretStore other{root_ / "other", kBinding};
  const std::string stored = protect(kApiKey);
  EXPECT_EQ(other.unprotect(stored).error(), "The master secret of the API keys does not exist.");
  EXPECT_FALSE(fs::exists(root_ / "other"));
}

struct RebindCase {
  const char* name;
  SecretBinding binding;
  bool own_master_secret;  // a different master secret in another state folder
};

class SecretRebind : public LocalSecretStoreTest,
                     public ::testing::WithParamInterface<RebindCase> {};

TEST_P(SecretRebind, DoesNotOpenForAnotherMachineUserOrMasterSecret) {
  const std::string stored = protect(kApiKey);
  const fs::path state = GetParam().own_master_secret ? root_ / "elsewhere" : state_;
  LocalSecretStore other{state, GetParam().binding};
  if (GetParam().own_master_secret) {
    ASSERT_TRUE(other.protect("x"));
  }
  auto plain = other.unprotect(stored);
  ASSERT_FALSE(plain) << GetParam().name;
  EXPECT_EQ(plain.error(), "The protected API key cannot be read by this user on this machine.");
  EXPECT_EQ(plain.error().find(kApiKey), std::string::npos);
}

const RebindCase kRebindCases[] = {
    {"other_machine", {.machine_id = "0000000000000000000000000000000a", .user_id = 1000}, false},
    {"other_user", {.machine_id = kBinding.machine_id, .user_id = 1001}, false},
    {"other_master_secret", kBinding, true},
};
INSTANTIATE_TEST_SUITE_P(Bindings, SecretRebind, ::testing::ValuesIn(kRebindCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TamperCase {
  const char* name;
  std::string (*tamper)(std::string stored);
  const char* error;
};

class SecretTamper : public LocalSecretStoreTest,
                     public ::testing::WithParamInterface<TamperCase> {};

TEST_P(SecretTamper, FailsWithoutShowingTheKey) {
  const std::string stored = GetParam().tamper(protect(kApiKey));
  auto plain = store_.unprotect(stored);
  ASSERT_FALSE(plain) << GetParam().name << ": " << *plain;
  EXPECT_EQ(plain.error(), GetParam().error);
  EXPECT_EQ(plain.error().find(kApiKey), std::string::npos);
  EXPECT_EQ(plain.error().find(stored), std::string::npos);
}

std::string flip_middle(std::string stored) {
  char& c = stored[kProtectedPrefix.size() + (stored.size() - kProtectedPrefix.size()) / 2];
  c = c == 'A' ? 'B' : 'A';
  return stored;
}

const TamperCase kTamperCases[] = {
    {"flipped_ciphertext", flip_middle,
     "The protected API key cannot be read by this user on this machine."},
    {"truncated_in_the_base64", [](std::string s) { return s.substr(0, s.size() - 3); },
     "The protected API key is malformed."},
    {"truncated_in_the_ciphertext", [](std::string s) { return s.substr(0, s.size() - 8); },
     "The protected API key cannot be read by this user on this machine."},
    {"too_short", [](std::string) { return std::string(kProtectedPrefix) + "AAAA"; },
     "The protected API key is malformed."},
    {"not_base64", [](std::string) { return std::string(kProtectedPrefix) + "!!!!"; },
     "The protected API key is malformed."},
    {"other_version",
     [](std::string s) { return "tessary-protected:v2:" + s.substr(kProtectedPrefix.size()); },
     "The stored API key is not in the protected form."},
    {"plain_key", [](std::string) { return std::string(kApiKey); },
     "The stored API key is not in the protected form."},
};
INSTANTIATE_TEST_SUITE_P(Forms, SecretTamper, ::testing::ValuesIn(kTamperCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A master secret that others could read or swap would let them open every key. Saves are
// refused too (check_usable), so keys that no longer open are never dropped in silence.
TEST_F(LocalSecretStoreTest, RefusesAMasterSecretThatIsNotPrivate) {
  EXPECT_TRUE(store_.check_usable()) << "no master secret yet is no fault";
  const std::string stored = protect(kApiKey);
  EXPECT_TRUE(store_.check_usable());
  const fs::path file = state_ / kMasterSecretFileName;
  const std::string not_private =
      "The master secret of the API keys must be a regular file of this user with mode 0600: " +
      file.string();

  fs::permissions(file, fs::perms(0644));
  EXPECT_EQ(store_.unprotect(stored).error(), not_private);
  EXPECT_EQ(store_.protect(kApiKey).error(), not_private);
  EXPECT_EQ(store_.check_usable().error(), not_private);

  if (::geteuid() == 0) {  // only the superuser can hand the file to another user
    fs::permissions(file, fs::perms(0600));
    ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
    EXPECT_EQ(store_.unprotect(stored).error(), not_private);
    EXPECT_EQ(store_.check_usable().error(), not_private);
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  }

  fs::rename(file, state_ / "real");
  fs::permissions(state_ / "real", fs::perms(0600));
  fs::create_symlink(state_ / "real", file);
  EXPECT_EQ(store_.unprotect(stored).error(), not_private);
  EXPECT_EQ(store_.check_usable().error(), not_private);

  fs::remove(file);
  write_file(file, "short");
  fs::permissions(file, fs::perms(0600));
  const std::string malformed =
      "The master secret of the API keys must hold exactly 32 bytes: " + file.string();
  EXPECT_EQ(store_.unprotect(stored).error(), malformed);
  EXPECT_EQ(store_.protect(kApiKey).error(), malformed);
  EXPECT_EQ(store_.check_usable().error(), malformed);
}

struct StateDirCase {
  const char* name;
  std::optional<std::string> xdg_state_home;
  std::optional<std::string> home;
  std::optional<std::string> expected;  // none: unresolved
};

class SecretStateDir : public ::testing::TestWithParam<StateDirCase> {};

TEST_P(SecretStateDir, IsTheStateFolderJoinedWithTheIdentifier) {
  const StateDirCase& c = GetParam();
  UserEnvironment environment{
      .variable = [&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "XDG_STATE_HOME") return c.xdg_state_home;
        if (std::string_view(name) == "HOME") return c.home;
        return std::nullopt;
      },
      .account_home = [] { return std::optional<std::string>(); }};
  auto dir = secret_state_dir(environment);
  if (c.expected) {
    ASSERT_TRUE(dir) << c.name << ": " << dir.error();
    EXPECT_EQ(dir->string(), *c.expected) << c.name;
  } else {
    ASSERT_FALSE(dir) << c.name;
    EXPECT_EQ(dir.error(), "Failed to resolve the user state directory.");
  }
}

const StateDirCase kStateDirCases[] = {
    {"xdg_state_home", "/xdg/state", "/home/u", "/xdg/state/com.qel.tessary"},
    {"home_fallback", std::nullopt, "/home/u", "/home/u/.local/state/com.qel.tessary"},
    {"relative_xdg_ignored", "state", "/home/u", "/home/u/.local/state/com.qel.tessary"},
    {"nothing", std::nullopt, std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Environments, SecretStateDir, ::testing::ValuesIn(kStateDirCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two first saves at once must agree on one master secret, or one of them is lost.
TEST_F(LocalSecretStoreTest, ConcurrentFirstProtectionsShareOneMasterSecret) {
  constexpr int kThreads = 8;
  std::vector<std::string> stored(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto result = store_.protect(kApiKey);
      if (result) stored[i] = *result;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& one : stored) {
    auto plain = store_.unprotect(one);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, kApiKey);
  }
  EXPECT_EQ(test_support::list_names(state_),
            std::vector<std::string>{std::string(kMasterSecretFileName)});
}

TEST_F(LocalSecretStoreTest, AStoredKeyIsRevealedOrReadAsNoKey) {
  EXPECT_EQ(reveal_stored_key(store_, protect(kApiKey)), std::string(kApiKey));
  // A key written in the clear by an older release is taken as it is.
  EXPECT_EQ(reveal_stored_key(store_, kApiKey), std::string(kApiKey));
  EXPECT_EQ(reveal_stored_key(store_, flip_middle(protect(kApiKey))), std::nullopt);
}

TEST(MachineId, IsTheFirstNonBlankCandidateTrimmed) {
  TempDir dir;
  write_file(dir / "blank", " \n");
  write_file(dir / "id", "  3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  const std::string missing = (dir / "missing").string();
  const std::string blank = (dir / "blank").string();
  const std::string id = (dir / "id").string();
  const std::string_view candidates[] = {missing, blank, id};
  EXPECT_EQ(*read_machine_id(candidates), "3d1219c7c4c5404aaa1f6d2a48adfda4");
  const std::string_view none[] = {missing, blank};
  EXPECT_EQ(read_machine_id(none).error(), "Failed to read the machine id.");
}

TEST(SecretMessages, CatalogueMatchesTheCodes) {
  for (size_t i = 0; i < std::size(kSecretMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kSecretMessages[i].code), i) << kSecretMessages[i].text;
  }
  EXPECT_EQ(
      secret_error(SecretError::MasterSecretUnreadable, "Permission denied (os error 13)").message,
      "Failed to read the master secret of the API keys: Permission denied (os error 13)");
}

TEST(ReversibleFakeSecretStore, RoundTripsWithoutTheKeyInItsForm) {
  test_support::ReversibleFakeSecretStore fake;
  auto stored = fake.protect(kApiKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->find(kApiKey), std::string::npos);
  EXPECT_TRUE(fake.is_protected(*stored));
  EXPECT_EQ(*fake.unprotect(*stored), kApiKey);
  fake.fail_unprotect = true;
  EXPECT_EQ(reveal_stored_key(fake, *stored), std::nullopt);
  fake.fail_protect = true;
  EXPECT_EQ(fake.protect(kApiKey).error(), "Failed to protect the API key.");
}

}  // namespace
}  // namespace tessary
