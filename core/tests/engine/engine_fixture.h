// What the translating-command tests share: an application over a configuration folder of the
// test's own, with a file system that can be told to fail, a fixed clock, recorded events and
// the fake model service on loopback; presets that point at that service; and readers of what
// the service was sent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/app_handle.h"
#include "engine/engine_context.h"
#include "json/value.h"
#include "json/timestamp.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "records/settings.h"
#include "stores/settings_store.h"
#include "support/fake_model_server.h"
#include "support/fake_secret_store.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary::engine_test {

struct RecordedEvent {
  std::string name;
  std::string payload;
  friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

inline void PrintTo(const RecordedEvent& event, std::ostream* out) {
  *out << event.name << " " << event.payload;
}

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

// Calls `meanwhile` once, right after the named data file is first read: what another call
// does between this call's load and its store.
class AfterFirstRead final : public FileSystem {
 public:
  AfterFirstRead(FileSystem& inner, std::string_view file_name, std::function<void()> meanwhile)
      : inner_(inner), file_name_(file_name), meanwhile_(std::move(meanwhile)) {}

  bool exists(const std::filesystem::path& p) override { return inner_.exists(p); }
  Result<bool> probe(const std::filesystem::path& p) override { return inner_.probe(p); }
  Result<uint64_t> file_size(const std::filesystem::path& p) override {
    return inner_.file_size(p);
  }
  Result<std::string> read_file(const std::filesystem::path& p) override {
    Result<std::string> text = inner_.read_file(p);
    if (p.filename() == file_name_ && meanwhile_) std::exchange(meanwhile_, nullptr)();
    return text;
  }
  Status create_dir_all(const std::filesystem::path& p) override {
    return inner_.create_dir_all(p);
  }
  Status copy_file(const std::filesystem::path& a, const std::filesystem::path& b) override {
    return inner_.copy_file(a, b);
  }
  Status replace_file_atomically(const std::filesystem::path& p, std::string_view t) override {
    return inner_.replace_file_atomically(p, t);
  }
  Result<RemoveOutcome> remove_file(const std::filesystem::path& p) override {
    return inner_.remove_file(p);
  }

 private:
  FileSystem& inner_;
  std::string file_name_;
  std::function<void()> meanwhile_;
};

// The label normalisation gives a custom preset of that model.
inline std::string custom_label(std::string_view model) {
  return "Custom \u00B7 " + std::string(model);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server_.failure(), ""); }

  // A custom preset on the fake service with a key; its model is "m-{id}".
  TranslationPreset preset(std::string id) const {
    TranslationPreset preset;
    preset.model = "m-" + id;
    preset.id = std::move(id);
    preset.provider_kind = ProviderKind::OpenAiCompatible;
    preset.base_url = server_.base_url();
    preset.api_key = "sk-test";
    return preset;
  }

  void store_presets(std::vector<TranslationPreset> presets, bool fallback = false) {
    AppSettings settings = default_app_settings();
    settings.auto_fallback_enabled = fallback;
    if (!presets.empty()) settings.active_preset_id = presets.front().id;
    settings.presets = std::move(presets);
    auto saved = save_app_settings(context().settings(), settings);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  EngineContext context() { return EngineContext{app_}; }

  std::filesystem::path file(std::string_view name) const { return config_path_ / name; }
  void write_config_file(std::string_view name, std::string_view text) const {
    std::filesystem::create_directories(config_path_);
    test_support::write_file(file(name), text);
  }

  std::vector<test_support::RecordedRequest> requests() const { return server_.requests(); }

  // The parsed body of the request with that index.
  json::Value body(size_t index) const {
    const auto sent = requests();
    EXPECT_LT(index, sent.size());
    if (index >= sent.size()) return json::Value();
    auto parsed = json::parse_value(sent[index].body);
    EXPECT_TRUE(parsed) << sent[index].body;
    return parsed ? std::move(parsed).value() : json::Value();
  }

  // The content of one message ("system" or "user") of that request.
  std::string prompt(size_t index, std::string_view role) const {
    const json::Value sent = body(index);
    const json::Value* messages = sent.find("messages");
    if (messages == nullptr || !messages->is_array()) return "<no messages>";
    for (const json::Value& message : messages->as_array()) {
      const json::Value* r = message.find("role");
      const json::Value* content = message.find("content");
      if (r && r->is_string() && r->as_string() == role && content && content->is_string()) {
        return content->as_string();
      }
    }
    return "<no " + std::string(role) + " message>";
  }

  std::vector<RecordedEvent> events() const { return events_.events(); }

  test_support::TempDir dir_;
  std::filesystem::path config_path_ = dir_ / "com.qel.tessary";
  ConfigDirResolver config_dir_{config_path_};
  RecordingEmitter events_;
  test_support::FaultyFileSystem files_;
  FixedClock clock_{Timestamp{1767225600, 0}};  // 2026-01-01T00:00:00Z
  test_support::ReversibleFakeSecretStore secrets_;
  AppHandle app_{config_dir_, events_, files_, clock_, secrets_};
  test_support::FakeModelServer server_;
};

}  // namespace tessary::engine_test
