// What the command tests share: an application handle over a temporary configuration folder,
// an event recorder, and a call helper that collects every answer a call gets.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.h"
#include "commands/dispatch.h"
#include "commands/responder.h"
#include "json/value.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "support/fake_secret_store.h"
#include "support/temp_dir.h"

namespace tessary::command_test {

struct RecordedEvent {
  std::string name;
  std::string payload;
};

class RecordingEmitter final : public EventEmitter {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

class TestApp {
 public:
  TestApp() : config_dir_(dir_ / "com.qel.tessary") {}
  AppHandle& handle() { return app_; }
  const test_support::TempDir& dir() const { return dir_; }
  RecordingEmitter& events() { return events_; }

 private:
  test_support::TempDir dir_;
  ConfigDirResolver config_dir_;
  RecordingEmitter events_;
  FixedClock clock_;
  test_support::ReversibleFakeSecretStore secrets_;
  AppHandle app_{config_dir_, events_, default_file_system(), clock_, secrets_};
};

// Every answer one call received, in order.
class AnswerLog {
 public:
  struct Answer {
    bool ok = false;
    std::string payload;
  };

  Responder responder() {
    return Responder([this](bool ok, std::string payload) {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(payload)});
    });
  }
  std::vector<Answer> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
};

// The JSON arguments of a call, or nothing for a raw bytes payload.
inline std::optional<json::Value> arguments(std::optional<std::string_view> json_text) {
  if (!json_text) return std::nullopt;
  auto parsed = json::parse_value(*json_text);
  EXPECT_TRUE(parsed) << *json_text << ": " << parsed.error();
  if (!parsed) return json::Value();
  return std::move(parsed).value();
}

// "ok: <json>" or "error: <text>" for the call's one answer; asynchronous calls are waited
// for. A second answer, or none, fails the test.
inline std::string call(CommandHandler& handler, std::string_view name,
                        std::optional<std::string_view> args_json) {
  AnswerLog log;
  const bool handled = handler.invoke(name, arguments(args_json), log.responder());
  handler.wait_idle();
  const auto answers = log.answers();
  if (!handled) {
    EXPECT_TRUE(answers.empty()) << name << " was answered although it was not handled";
    return "not handled";
  }
  EXPECT_EQ(answers.size(), 1u) << name << " " << args_json.value_or("<bytes>");
  if (answers.empty()) return "no answer";
  return (answers[0].ok ? "ok: " : "error: ") + answers[0].payload;
}

}  // namespace tessary::command_test
