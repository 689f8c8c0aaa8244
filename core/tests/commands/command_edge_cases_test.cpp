// The program's own commands at the edges of name matching, decoding and the reply forms.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_test_app.h"
#include "commands/dispatch.h"
#include "commands/reply.h"
#include "json/record.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using command_test::call;
using command_test::TestApp;

// What the interface's call fails with for a name that is not handled.
std::string answer_as_sent(CommandHandler& handler, std::string_view name,
                           std::optional<std::string_view> args) {
  // call answers "not handled" for a name the handler does not know; this turns that into the
  // error text the interface shows for an unknown command.
  const std::string answer = call(handler, name, args);
  return answer == "not handled" ? "error: " + command_not_found_message(name) : answer;
}

// rfind with position 0 tests for a prefix. Any other answer, including an error raised by a
// command body, counts as having got past decoding.
bool decoded(const std::string& answer) { return answer.rfind("error: invalid args", 0) != 0; }

class CommandEdgeCases : public ::testing::Test {
 protected:
  TestApp app_;
  // No table is given here, unlike the probe handler, so the calls reach the program's own
  // commands.
  CommandHandler handler_{app_.handle(), 2};
};

// Names must match exactly: a missing trailing "s" or a changed first letter's case both fail to
// match.
TEST_F(CommandEdgeCases, ANearMissNameIsNotFound) {
  EXPECT_EQ(answer_as_sent(handler_, "get_app_setting", "{}"),
            "error: Command get_app_setting not found");
  EXPECT_EQ(answer_as_sent(handler_, "Get_app_settings", "{}"),
            "error: Command Get_app_settings not found");
}

// `args` owns its text rather than being a string_view, because some cases build it at run time by
// joining kBook with other members.
struct EdgeCase {
  std::string_view command;
  std::optional<std::string> args;  // nothing: a raw bytes payload
  std::string_view rejection;  // empty: the arguments decode and the body runs
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.command << " " << c.args.value_or("<bytes>");
}

class CommandDecodingEdges : public CommandEdgeCases,
                             public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CommandDecodingEdges, RejectsExactlyOrDecodes) {
  const EdgeCase& c = GetParam();
  // Turns the owned text into a view of the parameter's own string; nullopt is passed through as a
  // bytes payload.
  const std::string answer = call(handler_, c.command, c.args ? std::optional<std::string_view>(*c.args) : std::nullopt);
  // An empty rejection only checks that decoding passed; the body may still fail, for example on a
  // path that does not exist.
  if (c.rejection.empty()) {
    EXPECT_TRUE(decoded(answer)) << answer;
  } else {
    EXPECT_EQ(answer, "error: " + std::string(c.rejection));
  }
}

// The required members of add_recent_book, without braces, so a case can append "author" or leave
// it out.
const std::string kBook =
    R"("id":"b1","filePath":"/b.pdf","fileName":"b.pdf","fileType":"pdf","title":"B","totalPages":3)";

// Refusals cover a missing required key, a wrong type, u32 range limits, null for a required
// string, and a bytes payload. Acceptances cover a null optional, an integer for an f32, an absent
// optional list, and any payload for a command without keys.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandDecodingEdges,
    ::testing::ValuesIn(std::vector<EdgeCase>{
        {"read_pdf_file", "{}",
         "invalid args `path` for command `read_pdf_file`: command read_pdf_file missing "
         "required key path"},
        {"add_recent_book", R"({"fileName":"b.pdf"})",
         "invalid args `id` for command `add_recent_book`: command add_recent_book missing "
         "required key id"},
        {"add_recent_book", "{" + kBook + R"(,"author":5})",
         "invalid args `author` for command `add_recent_book`: invalid type: integer `5`, "
         "expected a string"},
        {"update_book_progress", R"({"id":"b1","lastPage":2})",
         "invalid args `progress` for command `update_book_progress`: command "
         "update_book_progress missing required key progress"},
        {"update_book_progress", R"({"id":"b1","lastPage":-1,"progress":1})",
         "invalid args `lastPage` for command `update_book_progress`: invalid value: integer "
         "`-1`, expected u32"},
        {"update_book_progress", R"({"id":"b1","lastPage":1.5,"progress":1})",
         "invalid args `lastPage` for command `update_book_progress`: invalid type: floating "
         "point `1.5`, expected u32"},
        {"update_book_progress", R"({"id":"b1","lastPage":4294967296,"progress":1})",
         "invalid args `lastPage` for command `update_book_progress`: invalid value: integer "
         "`4294967296`, expected u32"},
        {"list_provider_models", R"({"providerId":null})",
         "invalid args `providerId` for command `list_provider_models`: invalid type: null, "
         "expected a string"},
        {"openrouter_translate", std::nullopt,
         "invalid args `presetId` for command `openrouter_translate`: command "
         "openrouter_translate expected a value for key presetId but the IPC call used a bytes "
         "payload"},
        {"add_recent_book", "{" + kBook + R"(,"author":null})", ""},
        {"add_recent_book", "{" + kBook + "}", ""},
        {"update_book_progress", R"({"id":"b1","lastPage":2,"progress":12.5})", ""},
        {"update_book_progress", R"({"id":"b1","lastPage":2,"progress":12})", ""},
        {"get_cached_pdf_extraction_pages",
         R"({"docId":"d","extractionVersion":"v","pages":null})", ""},
        {"get_cached_pdf_extraction_pages", R"({"docId":"d","extractionVersion":"v"})", ""},
        {"get_app_settings", R"([1,2])", ""},
        {"get_app_settings", std::nullopt, ""},
        {"test_openrouter_key", R"("anything")", ""},
    }));

// The file's bytes come back as a JSON array of numbers, so "PDF" becomes [80,68,70]. An empty
// file gives [], and a missing file gives the operating system's error text.
TEST_F(CommandEdgeCases, ReadPdfFileRepliesWithTheBytesAsNumbers) {
  test_support::write_file(app_.dir() / "book.pdf", "PDF");
  const std::string args = R"({"path":")" + (app_.dir() / "book.pdf").string() + R"("})";
  EXPECT_EQ(call(handler_, "read_pdf_file", args), "ok: [80,68,70]");

  test_support::write_file(app_.dir() / "empty.pdf", "");
  EXPECT_EQ(call(handler_, "read_pdf_file",
                 R"({"path":")" + (app_.dir() / "empty.pdf").string() + R"("})"),
            "ok: []");
  EXPECT_EQ(call(handler_, "read_pdf_file",
                 R"({"path":")" + (app_.dir() / "absent.pdf").string() + R"("})"),
            "error: No such file or directory (os error 2)");
}

// Each reply type has its own JSON form. A string is quoted with its inner quotes escaped, an
// empty optional is null, Bytes is a number array, and CompactJson is inserted as it is.
TEST(ReplyForms, EachSuccessValueHasItsForm) {
  EXPECT_EQ(encode_reply(true), "true");
  EXPECT_EQ(encode_reply(std::string("a \"b\"")), R"("a \"b\"")");
  EXPECT_EQ(encode_reply(std::vector<uint32_t>{3, 1}), "[3,1]");
  EXPECT_EQ(encode_reply(std::vector<std::string>{}), "[]");
  EXPECT_EQ(encode_reply(std::optional<std::vector<uint32_t>>()), "null");
  // The length 6 is given explicitly because the literal begins with a NUL byte, which would
  // otherwise end the string at once. The 255 expected at the end shows that high bytes are
  // written unsigned.
  EXPECT_EQ(encode_reply(Bytes{std::string("\x00\x09\x0a\x63\x64\xff", 6)}), "[0,9,10,99,100,255]");
  EXPECT_EQ(encode_reply(Bytes{}), "[]");
  EXPECT_EQ(encode_reply(CompactJson{R"({"a":1})"}), R"({"a":1})");
}

TEST(ReplyForms, EveryByteValueIsWrittenInDecimal) {
  std::string all;
  std::string expected = "[";
  // Builds every byte 0 to 255 in order. Each number after the first gets a leading comma, so the
  // expected text is "[0,1,...,255]".
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    expected += (b ? "," : "") + std::to_string(b);
  }
  EXPECT_EQ(encode_byte_array(all), expected + "]");
}

}  // namespace
}  // namespace tessary
