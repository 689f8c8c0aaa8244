#include <gtest/gtest.h>

#include "common/text.h"

namespace tessary {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {" fr ", "fr"},
      {"\t\n\r\v\f x \r\n", "x"},
      {"\xC2\xA0nbsp\xC2\xA0", "nbsp"},          // U+00A0
      {"\xE3\x80\x80ideo\xE3\x80\x80", "ideo"},  // U+3000
      {"\xE2\x80\xA8ls\xE2\x80\xA8", "ls"},      // U+2028
      {"\xE2\x80\x8Bzw\xE2\x80\x8B", "\xE2\x80\x8Bzw\xE2\x80\x8B"},  // U+200B is not white space
      {"\xEF\xBB\xBF" "bom", "\xEF\xBB\xBF" "bom"},                  // nor U+FEFF
      {"  ", ""},
      {"", ""},
      {"日本 語", "日本 語"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim(in), out) << in;
  EXPECT_TRUE(is_blank("\xE3\x80\x80 \t"));
  EXPECT_FALSE(is_blank("\xE2\x80\x8B"));
}

TEST(Text, ValidatesUtf8) {
  EXPECT_TRUE(is_valid_utf8("plain ascii, é, 日本, \xF0\x9F\x98\x80, \xEF\xBF\xBD"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // an overlong form
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  // Long ASCII runs are checked eight bytes at a time; what follows them is still checked.
  EXPECT_FALSE(is_valid_utf8("0123456789abcdef\xFF"));
  EXPECT_FALSE(is_valid_utf8("01234567\xC3"));
  EXPECT_TRUE(is_valid_utf8("01234567\xC3\xA9 and more ascii after it"));
}

}  // namespace
}  // namespace tessary
