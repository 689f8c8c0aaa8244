#include "platform/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessary {
namespace {

struct OsErrorCase {
  int number;
  const char* text;
};

class OsErrorText : public ::testing::TestWithParam<OsErrorCase> {};

TEST_P(OsErrorText, IsGlibcMessageWithNumber) {
  EXPECT_EQ(os_error_text(GetParam().number), GetParam().text) << "errno " << GetParam().number;
}

const OsErrorCase kOsErrorCases[] = {
    {ENOENT, "No such file or directory (os error 2)"},
    {EACCES, "Permission denied (os error 13)"},
    {EISDIR, "Is a directory (os error 21)"},
    {ENOSPC, "No space left on device (os error 28)"},
    {9999, "Unknown error 9999 (os error 9999)"},
};
INSTANTIATE_TEST_SUITE_P(Glibc, OsErrorText, ::testing::ValuesIn(kOsErrorCases));

TEST(OsError, CarriesTheSameText) {
  EXPECT_EQ(os_error(ENOTDIR).message, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tessary
