// The task runner: an atomic counter hands out task numbers, each task's
// failure is kept in its own slot, and every thread is joined before the
// first failure in task order is raised on the waiting thread.
#include "kit/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct TaskQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedTask> tasks;  // every task added, by number
  std::deque<std::exception_ptr> failures;
  size_t next = 0;
  size_t running = 0;
};

struct TaskRun {
  size_t count = 0;
  std::function<void(size_t)> task;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures;
  std::vector<std::thread> threads;

  // A run dropped unfinished (a library that calls exit() while the lists
  // load) waits for its threads, which still use it.
  ~TaskRun() {
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }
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

// Takes queued tasks until none is left and none is running that could add one.
void WorkOnQueue(TaskQueue& queue) {
  std::unique_lock<std::mutex> hold(queue.lock);
  for (;;) {
    if (queue.next < queue.tasks.size()) {
      const size_t i = queue.next++;
      ++queue.running;
      QueuedTask task = std::move(queue.tasks[i]);
      hold.unlock();
      std::exception_ptr failure = CaptureFailure([&] { task(queue); });
      hold.lock();
      queue.failures[i] = failure;
      if (--queue.running == 0 && queue.next == queue.tasks.size()) queue.changed.notify_all();
      continue;
    }
    if (queue.running == 0) return;
    queue.changed.wait(hold);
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

void AddTask(TaskQueue& queue, QueuedTask task) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    // The failure's slot first: a task is never without one.
    queue.failures.push_back(nullptr);
    queue.tasks.push_back(std::move(task));
  }
  queue.changed.notify_one();
}

void RunTaskQueue(std::vector<QueuedTask> tasks, TaskLimit limit) {
  TaskQueue queue;
  for (QueuedTask& task : tasks) AddTask(queue, std::move(task));
  // The caller is one of the threads; every thread is needed as soon as the
  // first tasks have added theirs.
  TaskRun run;
  const size_t threads = limit.threads == 0 ? UsableProcessors() : limit.threads;
  run.task = [&queue](size_t) { WorkOnQueue(queue); };
  run.count = threads;
  run.failures.resize(threads);
  StartThreads(run, threads - 1);
  JoinThreads(run);
  for (const std::exception_ptr& failure : queue.failures) {
    if (failure) std::rethrow_exception(failure);
  }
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
