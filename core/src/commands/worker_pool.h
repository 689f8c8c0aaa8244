// The asynchronous commands' runtime: a fixed number of worker threads taking tasks from one
// queue in arrival order. Several tasks run at once; none waits for another. Worker code
// never touches GTK.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary {

// One unit of work. Move-only captures (a call's JSON arguments) are welcome, which is why
// this is not a std::function.
class WorkerTask {
 public:
  virtual ~WorkerTask() = default;
  virtual void run() = 0;
};

template <class F>
std::unique_ptr<WorkerTask> make_worker_task(F&& f) {
  struct Task final : WorkerTask {
    explicit Task(F&& fn) : fn_(std::forward<F>(fn)) {}
    void run() override { fn_(); }
    std::decay_t<F> fn_;
  };
  return std::make_unique<Task>(std::forward<F>(f));
}

class WorkerPool {
 public:
  // At least one thread is started whatever `threads` says.
  explicit WorkerPool(size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs every task still queued, then joins the threads: no task is ever dropped.
  ~WorkerPool();

  void submit(std::unique_ptr<WorkerTask> task);

  // Returns once every task submitted so far (and any they submitted) has finished.
  void wait_idle();

  size_t thread_count() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::unique_ptr<WorkerTask>> queue_;
  size_t unfinished_ = 0;  // queued plus running
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tessary
