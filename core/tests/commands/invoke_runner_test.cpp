// The headless runner: its line loop over a probe table, and the built program through a pipe.
#include "commands/invoke_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_app.h"
#include "commands/command_row.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using command_test::TestApp;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Set by the line-loop test: slow blocks on it and sync_release sets it, so a later input line can
// release an earlier asynchronous call.
std::promise<void>* g_release_slow = nullptr;

// Emits an event, then waits until the test lets it answer.
Result<std::string> slow(AppHandle& app, std::string text) {
  app.events.emit("slow-started", "{\"text\":\"" + text + "\"}");
  if (g_release_slow != nullptr) g_release_slow->get_future().wait();
  return text;
}

// Runs on the loop's own thread as a synchronous call, which unblocks slow on its worker.
Result<std::string> release(AppHandle&) {
  if (g_release_slow != nullptr) g_release_slow->set_value();
  return std::string("released");
}

// A body with no value, whose answer is JSON null, as the expected line for id "two" shows.
Status nothing(AppHandle&) { return Status::success(); }

constexpr CommandEntry kTable[] = {
    async_command<&slow>("async_slow", {"text"}),
    sync_command<&nothing>("sync_nothing"),
    sync_command<&release>("sync_release"),
};
static_assert(is_valid_command_table(kTable));

// Splits on newlines; a final newline adds no empty entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(InvokeRunnerLoop, AnswersInDeliveryOrderAndWaitsForTheAsynchronousOnes) {
  std::promise<void> released;
  g_release_slow = &released;
  // Eight input lines: a good async call, a sync call with a string id, a blank line, an unknown
  // command with an array id, a bytes payload, an unfinished object, a request without cmd, and
  // the release.
  std::istringstream in(
      R"({"id":1,"cmd":"async_slow","args":{"text":"a"}})" "\n"
      R"({"id":"two","cmd":"sync_nothing"})" "\n"
      "\n"
      R"({"cmd":"nope","id":[3]})" "\n"
      R"({"id":4,"cmd":"async_slow","bytes":[1,2]})" "\n"
      "{\"id\":5,\n"
      R"({"id":6,"args":{}})" "\n"
      R"({"id":7,"cmd":"sync_release"})" "\n");
  std::ostringstream out;
  TestApp app;
  // Answers and events are written through this one output, so their order in out is the order in
  // which they were written.
  JsonLineOutput output(out);
  // A handle like the test app's, but it emits into output, so the slow event lands in the same
  // stream as the answers.
  AppHandle handle{app.handle().config_dir, output, app.handle().files, app.handle().clock,
                   app.handle().secrets};
  {
    // The handler is destroyed before out is read, so the pending asynchronous answers have been
    // written by then.
    CommandHandler handler(handle, 2, kTable);
    run_command_lines(in, output, handler);
  }
  g_release_slow = nullptr;
  const auto lines = lines_of(out.str());
  // The event of the first call comes before its answer, which waits for line 7's release;
  // line 4's rejection comes from a worker, so only its relative order is fixed.
  const std::vector<std::string> synchronous = {
      R"({"id":"two","ok":null})",
      R"({"id":[3],"error":"Command nope not found"})",
      R"({"id":null,"error":"tessary-invoke: line 6: EOF while parsing a value at line 1 column 8"})",
      R"({"id":6,"error":"tessary-invoke: line 7: a request is {\"id\": any, \"cmd\": \"name\", \"args\": any}"})",
      R"({"id":7,"ok":"released"})",
  };
  std::vector<std::string> seen_synchronous;
  // lines.size() means not seen, so the comparisons below fail if either line is missing.
  size_t event_at = lines.size();
  size_t answer_at = lines.size();
  size_t bytes_answers = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == R"({"event":"slow-started","payload":{"text":"a"}})") event_at = i;
    else if (lines[i] == R"({"id":1,"ok":"a"})") answer_at = i;
    else if (lines[i] ==
             R"({"id":4,"error":"invalid args `text` for command `async_slow`: command async_slow expected a value for key text but the IPC call used a bytes payload"})")
      ++bytes_answers;
    else seen_synchronous.push_back(lines[i]);
  }
  EXPECT_EQ(seen_synchronous, synchronous) << out.str();
  EXPECT_EQ(bytes_answers, 1u) << out.str();
  EXPECT_LT(event_at, answer_at) << out.str();
  EXPECT_LT(answer_at, lines.size()) << out.str();
  // Five synchronous answers plus the event, id 1's answer and id 4's rejection, eight in all; the
  // blank line yields nothing.
  EXPECT_EQ(lines.size(), synchronous.size() + 3) << out.str();
}

#ifdef TESSARY_INVOKE_PATH

struct RunOutcome {
  // Stays -1 when the shell did not exit normally, a value that no expected code matches.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built runner with `environment` (assignments put before the command) and `options`.
RunOutcome run_invoke(const TempDir& dir, const std::string& environment,
                      const std::string& options, const std::string& input) {
  write_file(dir / "in.jsonl", input);
  // Single quotes keep the shell from splitting or expanding the temporary paths; the three
  // redirections capture input, answers and diagnostics in files.
  const std::string command = environment + " " + TESSARY_INVOKE_PATH + " " + options + " < '" +
                              (dir / "in.jsonl").string() + "' > '" +
                              (dir / "out.jsonl").string() + "' 2> '" +
                              (dir / "err.txt").string() + "'";
  const int raw = std::system(command.c_str());
  RunOutcome outcome;
  // WIFEXITED is false when a signal ended the process, and WEXITSTATUS is read only when it is
  // true.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = read_file(dir / "out.jsonl");
  outcome.err = read_file(dir / "err.txt");
  return outcome;
}

TEST(InvokeRunnerProgram, RunsTheProgramsCommandsAndExitsZero) {
  TempDir dir;
  write_file(dir / "book.pdf", "PDF");
  // Four requests: a file read, a name with the wrong case, a negative value for an unsigned
  // field, and a number where a string is expected.
  const std::string input =
      R"({"id":1,"cmd":"read_pdf_file","args":{"path":")" + (dir / "book.pdf").string() +
      R"("}})" "\n"
      R"({"id":2,"cmd":"Get_app_settings"})" "\n"
      R"({"id":3,"cmd":"update_book_progress","args":{"id":"b","lastPage":-1,"progress":1}})" "\n"
      R"({"id":4,"cmd":"list_provider_models","args":{"providerId":7}})" "\n";
  const RunOutcome run =
      run_invoke(dir, "", "--config-dir '" + (dir / "config").string() + "'", input);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            R"({"id":1,"ok":[80,68,70]})" "\n"
            R"({"id":2,"error":"Command Get_app_settings not found"})" "\n"
            R"({"id":3,"error":"invalid args `lastPage` for command `update_book_progress`: invalid value: integer `-1`, expected u32"})" "\n"
            R"({"id":4,"error":"invalid args `providerId` for command `list_provider_models`: invalid type: integer `7`, expected a string"})" "\n");
}

TEST(InvokeRunnerProgram, ResolvesTheConfigurationFolderLikeTheProgram) {
  TempDir dir;
  // The legacy folder beside the resolved configuration folder is carried over first.
  std::filesystem::create_directories(dir / "xdg" / "com.qel.dormase");
  write_file(dir / "xdg" / "com.qel.dormase" / "vocabulary.json", "{\"words\": []}");
  const std::string book = (dir / "book.pdf").string();
  write_file(book, "%");
  // No --config-dir is given, so the runner must find its folder under XDG_CONFIG_HOME as the
  // program would.
  const RunOutcome run = run_invoke(
      dir, "XDG_CONFIG_HOME='" + (dir / "xdg").string() + "'", "",
      R"({"id":1,"cmd":"read_pdf_file","args":{"path":")" + book + R"("}})" "\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, R"({"id":1,"ok":[37]})" "\n");
  // The vocabulary in the old-named folder appears in the resolved one after the run.
  EXPECT_EQ(read_file(dir / "xdg" / "com.qel.tessary" / "vocabulary.json"), "{\"words\": []}");
}

TEST(InvokeRunnerProgram, RefusesAnUnknownOption) {
  TempDir dir;
  const RunOutcome run = run_invoke(dir, "", "--frobnicate", "");
  // A bad option exits with status 2, reports itself on standard error and writes no answers.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("unknown or incomplete option --frobnicate"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

#endif  // TESSARY_INVOKE_PATH

}  // namespace
}  // namespace tessary
