// The task runner: an atomic counter hands out task numbers, each task's
// failure is kept in its own slot, and every thread is joined before the
// first failure in task order is raised on the waiting thread.
#include "kit/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct TaskRun {
  size_t count = 0;
  std::function<void(size_t)> task;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures;
  std::vector<std::thread> threads;
};

namespace {

std::atomic<bool> threadsRefused{false};

void TakeTasks(TaskRun& run) {
  for (size_t i; (i = run.next++) < run.count;) {
    run.failures[i] = CaptureFailure([&run, i] { run.task(i); });
  }
}

// Starts up to wanted threads; a thread the host will not create (no
// thread, or no memory for its stack or its state) leaves the work to those
// that exist and to the caller.
void StartThreads(TaskRun& run, size_t wanted) {
  for (size_t i = 0; i < wanted; ++i) {
    if (threadsRefused) return;
    try {
      run.threads.reserve(wanted);
      run.threads.emplace_back([&run] { TakeTasks(run); });
    } catch (const std::system_error&) {
      return;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

size_t ThreadsFor(size_t count, TaskLimit limit) {
  size_t threads = limit.threads == 0 ? UsableProcessors() : limit.threads;
  return std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
}

void JoinThreads(TaskRun& run) {
  TakeTasks(run);
  for (std::thread& thread : run.threads) thread.join();
  run.threads.clear();
}

}  // namespace

size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(CPU_COUNT(&set), 1);
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

std::exception_ptr CaptureFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void RunTasks(size_t count, const std::function<void(size_t)>& task, TaskLimit limit) {
  BackgroundTasks tasks;
  tasks.run = std::make_shared<TaskRun>();
  TaskRun& run = *tasks.run;
  run.count = count;
  run.task = task;
  run.failures.resize(count);
  // The caller is one of the threads.
  StartThreads(run, ThreadsFor(count, limit) - 1);
  FinishTasks(tasks);
}

BackgroundTasks StartTasks(size_t count, std::function<void(size_t)> task, TaskLimit limit) {
  BackgroundTasks tasks;
  tasks.run = std::make_shared<TaskRun>();
  TaskRun& run = *tasks.run;
  run.count = count;
  run.task = std::move(task);
  run.failures.resize(count);
  StartThreads(run, ThreadsFor(count, limit));
  return tasks;
}

void FinishTasks(BackgroundTasks& tasks) {
  if (!tasks.run) return;
  std::shared_ptr<TaskRun> run = std::move(tasks.run);
  JoinThreads(*run);
  for (std::exception_ptr& failure : run->failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void WaitForTasks(BackgroundTasks& tasks) {
  if (!tasks.run) return;
  std::shared_ptr<TaskRun> run = std::move(tasks.run);
  JoinThreads(*run);
}

void RefuseThreadsForTests(bool refuse) {
  threadsRefused = refuse;
}
