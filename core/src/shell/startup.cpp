#include "shell/startup.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "shell/application.h"
#include "shell/logic/app_context.h"
#include "shell/logic/assets.h"
#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;  // 8 MiB, exactly

struct ContextJob {
  AssetDescription assets;
  std::optional<Result<AppContext>> result;
};

void* build_context_job(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->result.emplace(build_generated_context(job->assets));
  return nullptr;
}

// The context is built on a thread with an 8 MiB stack that the main thread waits for, so the
// two never run the program's code at the same time.
AppContext build_context_on_thread() {
  ContextJob job{.assets = embedded_asset_description(), .result = std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, &build_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) fatal(shell_message(ShellError::ThreadUnavailable, {std::strerror(error)}));
  pthread_setname_np(thread, "tessary-context");
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    fatal(shell_message(ShellError::ContextFailed,
                        {job.result ? job.result->error() : "the thread ended without a context"}));
  }
  return std::move(*job.result).value();
}

}  // namespace

void fatal(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  // No destructor runs: GTK, WebKit and the worker threads may be mid-way, and nothing is
  // saved at exit in any case.
  _exit(kFailedStartStatus);
}

int run(int argc, char** argv) {
  ProcessImage process = record_process_image(argc, argv);
  AppContext context = build_context_on_thread();

  if (!gtk_init_check(&argc, &argv)) {
    fatal(shell_message(ShellError::BuildFailed, {"cannot open the display"}));
  }
  auto application = std::make_unique<Application>(std::move(context), std::move(process));
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer app) -> gboolean {
        static_cast<Application*>(app)->ready();
        return G_SOURCE_REMOVE;
      },
      application.get(), nullptr);
  gtk_main();

  // The window is closed. Commands still talking to a model service are abandoned rather
  // than waited for (a request may take 90 s): every change was written by the command that
  // made it, and files are replaced whole, so nothing is lost by not unwinding.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace tessary
