// Argument decoding through a table of probe commands whose bodies describe what they were
// given, so each case shows the decoded value or the exact rejection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_test_app.h"
#include "commands/command_row.h"
#include "commands/dispatch.h"
#include "json/number_format.h"
#include "records/arguments.h"

namespace tessary {
namespace {

using command_test::call;
using command_test::TestApp;

// Puts a present value in single quotes and writes "none" for an absent one, so an empty string
// ('') is told apart from a missing key. The plain std::string `text` is passed here by converting
// it to an optional.
std::string describe(const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "none"; }

// Takes one of each scalar kind: a required string, an optional string, a u32 and an f32. All four
// go into the reply, so each expected answer shows exactly what was decoded. Per the cases,
// append_f32 writes 2 as "2.0" and 12.5 as "12.5".
Result<std::string> probe_kinds(AppHandle&, std::string text, std::optional<std::string> maybe,
                                uint32_t count, float ratio) {
  std::string out = "text=" + describe(text) + " maybe=" + describe(maybe) +
                    " count=" + std::to_string(count) + " ratio=";
  json::append_f32(out, ratio);
  return out;
}

// Joins each sentence as "sid:text;" and each page as "page;". For example, pages [3,1] become
// "3;1;" and sentences [["s","t"]] become "s:t;". This lets a case see the order of list elements
// and which record form was read.
Result<std::string> probe_records(AppHandle&, TargetLanguage language,
                                  std::optional<TargetLanguage> other,
                                  std::vector<TranslateSentence> sentences,
                                  std::optional<std::vector<uint32_t>> pages) {
  std::string out = language.label + "/" + language.code + " other=" +
                    (other ? other->label + "/" + other->code : "none") + " sentences=";
  for (const TranslateSentence& s : sentences) out += s.sid + ":" + s.text + ";";
  out += " pages=";
  if (!pages) {
    out += "none";
  } else {
    for (uint32_t p : *pages) out += std::to_string(p) + ";";
  }
  return out;
}

// Has no keys, so the cases below can show that such a command accepts any payload, including a
// bytes payload.
Status probe_nothing(AppHandle&) { return Status::success(); }

// Each key list gives the body's parameters after AppHandle, in order; the cases show that
// decoding follows this order. probe_records goes through async_command and the others through
// sync_command, and both kinds are checked against the same reply texts.
constexpr CommandEntry kProbeTable[] = {
    sync_command<&probe_kinds>("probe_kinds", {"text", "maybe", "count", "ratio"}),
    sync_command<&probe_nothing>("probe_nothing"),
    async_command<&probe_records>("probe_records", {"language", "other", "sentences", "pages"}),
};
// Checked at compile time, so a malformed probe table fails the build rather than a test.
static_assert(is_valid_command_table(kProbeTable));

// `answer` is the whole reply text that call returns, either "ok: " plus the JSON value or "error:
// " plus the message.
struct DecodeCase {
  std::string_view command;
  std::optional<std::string_view> args;  // nothing: a raw bytes payload
  std::string_view answer;
};

// gtest uses this to name the failing parameter in its output; a bytes payload is shown as
// "<bytes>".
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.command << " " << c.args.value_or("<bytes>");
}

class ArgumentDecoding : public ::testing::TestWithParam<DecodeCase> {
 protected:
  TestApp app_;
  // The handler is given kProbeTable, so only the three probe commands can be reached from these
  // tests.
  CommandHandler handler_{app_.handle(), 2, kProbeTable};
};

TEST_P(ArgumentDecoding, AnswersAsExpected) {
  const DecodeCase& c = GetParam();
  // Compared as exact text, so any change in a rejection's wording fails here.
  EXPECT_EQ(call(handler_, c.command, c.args), c.answer);
}

// Shared by the first three cases: an absent optional, a null optional, and unknown members all
// decode the same way. The member "Text" differs from "text" only in case and is ignored, so key
// matching is case-sensitive.
constexpr std::string_view kKindsOk = R"(ok: "text='a' maybe=none count=1 ratio=2.0")";

// Covers the edges of u32 (0 and 4294967295 accepted, -1, 1.5, 4294967296 and "1" refused).
// 16777217 has no exact f32 form and decodes to 16777216.
INSTANTIATE_TEST_SUITE_P(
    Scalars, ArgumentDecoding,
    ::testing::ValuesIn(std::vector<DecodeCase>{
        {"probe_kinds", R"({"text":"a","count":1,"ratio":2})", kKindsOk},
        {"probe_kinds", R"({"text":"a","maybe":null,"count":1,"ratio":2})", kKindsOk},
        {"probe_kinds", R"({"text":"a","count":1,"ratio":2,"zzz":[true],"Text":5})", kKindsOk},
        {"probe_kinds", R"({"text":"a","maybe":"m","count":4294967295,"ratio":12.5})",
         R"(ok: "text='a' maybe='m' count=4294967295 ratio=12.5")"},
        // The nearest 32-bit value.
        {"probe_kinds", R"({"text":"","count":0,"ratio":16777217})",
         R"(ok: "text='' maybe=none count=0 ratio=16777216.0")"},
        // A repeated key: the last occurrence wins.
        {"probe_kinds", R"({"text":"a","text":"b","count":1,"ratio":2})",
         R"(ok: "text='b' maybe=none count=1 ratio=2.0")"},
        {"probe_kinds", R"({"text":null,"count":1,"ratio":2})",
         "error: invalid args `text` for command `probe_kinds`: invalid type: null, expected a "
         "string"},
        {"probe_kinds", R"({"text":"a","maybe":5,"count":1,"ratio":2})",
         "error: invalid args `maybe` for command `probe_kinds`: invalid type: integer `5`, "
         "expected a string"},
        {"probe_kinds", R"({"text":"a","ratio":2})",
         "error: invalid args `count` for command `probe_kinds`: command probe_kinds missing "
         "required key count"},
        {"probe_kinds", R"({"text":"a","count":-1,"ratio":2})",
         "error: invalid args `count` for command `probe_kinds`: invalid value: integer `-1`, "
         "expected u32"},
        {"probe_kinds", R"({"text":"a","count":1.5,"ratio":2})",
         "error: invalid args `count` for command `probe_kinds`: invalid type: floating point "
         "`1.5`, expected u32"},
        {"probe_kinds", R"({"text":"a","count":4294967296,"ratio":2})",
         "error: invalid args `count` for command `probe_kinds`: invalid value: integer "
         "`4294967296`, expected u32"},
        {"probe_kinds", R"({"text":"a","count":"1","ratio":2})",
         "error: invalid args `count` for command `probe_kinds`: invalid type: string \"1\", "
         "expected u32"},
        {"probe_kinds", R"({"text":"a","count":1,"ratio":null})",
         "error: invalid args `ratio` for command `probe_kinds`: invalid type: null, expected "
         "f32"},
        // Decoding follows the table's order, not the object's, and stops at the first failure.
        {"probe_kinds", R"({"ratio":"x","count":-1})",
         "error: invalid args `text` for command `probe_kinds`: command probe_kinds missing "
         "required key text"},
        {"probe_kinds", R"({"text":7,"count":-1})",
         "error: invalid args `text` for command `probe_kinds`: invalid type: integer `7`, "
         "expected a string"},
    }));

// An array is not read by position: ["a",null,1,2] is refused just like null. A bytes payload gets
// its own message, which names the first key of the table.
INSTANTIATE_TEST_SUITE_P(
    ArgumentsValue, ArgumentDecoding,
    ::testing::ValuesIn(std::vector<DecodeCase>{
        // A value that is not an object has no members: every key is absent.
        {"probe_kinds", R"(["a",null,1,2])",
         "error: invalid args `text` for command `probe_kinds`: command probe_kinds missing "
         "required key text"},
        {"probe_kinds", "null",
         "error: invalid args `text` for command `probe_kinds`: command probe_kinds missing "
         "required key text"},
        {"probe_kinds", std::nullopt,
         "error: invalid args `text` for command `probe_kinds`: command probe_kinds expected a "
         "value for key text but the IPC call used a bytes payload"},
        // A command without arguments accepts whatever it is sent.
        {"probe_nothing", "{}", "ok: null"},
        {"probe_nothing", R"({"x":1})", "ok: null"},
        {"probe_nothing", R"([1,2])", "ok: null"},
        {"probe_nothing", R"("text")", "ok: null"},
        {"probe_nothing", "null", "ok: null"},
        {"probe_nothing", std::nullopt, "ok: null"},
    }));

// A record may come as an object, which ignores unknown members like "x", or as an array in field
// order. An error inside a record or list is reported under the argument's key, with a field-level
// message such as "missing field `code`". This differs from the "missing required key" text used
// for the arguments themselves.
INSTANTIATE_TEST_SUITE_P(
    RecordsAndLists, ArgumentDecoding,
    ::testing::ValuesIn(std::vector<DecodeCase>{
        {"probe_records",
         R"({"language":{"label":"French","code":"fr","x":1},"sentences":[{"sid":"d:p1:a","text":"Hi"}]})",
         R"(ok: "French/fr other=none sentences=d:p1:a:Hi; pages=none")"},
        // The array form of a record; null and absent optionals are the same call.
        {"probe_records",
         R"({"language":["French","fr"],"other":null,"sentences":[],"pages":null})",
         R"(ok: "French/fr other=none sentences= pages=none")"},
        {"probe_records",
         R"({"language":["French","fr"],"other":["German","de"],"sentences":[["s","t"]],"pages":[3,1]})",
         R"(ok: "French/fr other=German/de sentences=s:t; pages=3;1;")"},
        {"probe_records", R"({"language":{"label":"French"},"sentences":[]})",
         "error: invalid args `language` for command `probe_records`: missing field `code`"},
        {"probe_records", R"({"language":null,"sentences":[]})",
         "error: invalid args `language` for command `probe_records`: invalid type: null, "
         "expected struct TargetLanguage"},
        {"probe_records", R"({"language":["French","fr"],"sentences":null})",
         "error: invalid args `sentences` for command `probe_records`: invalid type: null, "
         "expected a sequence"},
        {"probe_records", R"({"language":["French","fr"],"sentences":[{"sid":"a","text":"x"},5]})",
         "error: invalid args `sentences` for command `probe_records`: invalid type: integer "
         "`5`, expected struct TranslateSentence"},
        {"probe_records", R"({"language":["French","fr"],"sentences":[],"pages":[1,-1]})",
         "error: invalid args `pages` for command `probe_records`: invalid value: integer "
         "`-1`, expected u32"},
        {"probe_records", std::nullopt,
         "error: invalid args `language` for command `probe_records`: command probe_records "
         "expected a value for key language but the IPC call used a bytes payload"},
    }));

}  // namespace
}  // namespace tessary
