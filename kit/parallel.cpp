// The task runner: a pool of helper threads kept for the whole program joins
// the runs it is asked to; an atomic counter hands out task numbers, each
// task's failure is kept in its own slot, and every helper has come out of a
// run before the first failure in task order is raised on the waiting thread.
#include "kit/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct Job;

struct TaskQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedTask> tasks;  // every task added, by number
  std::deque<std::exception_ptr> failures;
  size_t next = 0;
  size_t running = 0;
  std::shared_ptr<Job> job;  // the helpers' way in; more are asked for as tasks are added
};

// One piece of work that helper threads may join: each helper that joins
// runs work() once. The owner closes the job when it needs no more help and
// waits for the helpers inside to come out, which is the join of a run.
struct Job {
  std::function<void()> work;
  size_t wanted = 0;  // helpers still asked for
  size_t most = 0;    // the most ever asked for at once
  size_t inside = 0;  // helpers running work()
  bool closed = false;
};

struct TaskRun {
  size_t count = 0;
  std::function<void(size_t)> task;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures;
  std::shared_ptr<Job> job;

  // A run dropped unfinished (a library that calls exit() while the lists
  // load) waits for its helpers, which still use it.
  ~TaskRun();
};

namespace {

std::atomic<bool> threadsRefused{false};

// The helper threads, a pool kept for the whole of the program: a thread
// made and joined for every run would cost its creation, its start (some
// milliseconds on a busy host) and its exit in every run, and the start-up
// makes a run for each list's reading and sorting. Threads are started when
// jobs ask for more helpers than are idle, up to a fixed number.
struct Helpers {
  std::mutex lock;
  std::condition_variable posted;  // a job asks for helpers
  std::condition_variable left;    // a helper came out of a job
  std::deque<std::shared_ptr<Job>> jobs;
  size_t threads = 0;
  size_t idle = 0;
};

// Never destroyed: its threads wait in it until the program ends.
Helpers& HelperPool() {
  static Helpers* helpers = new Helpers;
  return *helpers;
}

size_t MostHelpers() {
  return 4 * UsableProcessors();
}

void HelpWithJobs() {
  Helpers& h = HelperPool();
  std::unique_lock<std::mutex> hold(h.lock);
  // Counted idle from its start (see StartHelpersAsked).
  for (;;) {
    h.posted.wait(hold, [&h] { return !h.jobs.empty(); });
    --h.idle;
    std::shared_ptr<Job> job = h.jobs.front();
    if (--job->wanted == 0) h.jobs.pop_front();
    ++job->inside;
    hold.unlock();
    job->work();
    hold.lock();
    --job->inside;
    h.left.notify_all();
    ++h.idle;
  }
}

// A helper's stack: its work (reading, sorting) goes a few calls deep and
// keeps nothing large on the stack, and every thread's stack is address
// space reserved for the whole run. Under AddressSanitizer, whose frames are
// larger, the threads keep the host's default.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kHelperStack = 0;
#else
constexpr size_t kHelperStack = size_t{2} << 20;
#endif

// A detached thread that helps with jobs; false when the host will not make
// one (no thread, or no memory for its stack or its state).
bool StartHelperThread() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool made = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              (kHelperStack == 0 || pthread_attr_setstacksize(&attributes, kHelperStack) == 0);
  pthread_t thread;
  made = made && pthread_create(
                     &thread, &attributes,
                     [](void*) -> void* {
                       HelpWithJobs();
                       return nullptr;
                     },
                     nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return made;
}

// Starts threads while the helpers asked for outnumber the idle ones; a
// thread the host will not create (no thread, or no memory for its stack or
// its state) leaves the work to those that exist and to the owners. Called
// with the pool's lock held.
void StartHelpersAsked(Helpers& h) {
  size_t asked = 0;
  for (const std::shared_ptr<Job>& job : h.jobs) asked += job->wanted;
  while (h.idle < asked && h.threads < MostHelpers() && !threadsRefused) {
    if (!StartHelperThread()) return;
    ++h.threads;
    ++h.idle;  // counted at once, so that one shortfall starts one thread
  }
}

// Asks for up to more helpers for the job.
void AskForHelpers(const std::shared_ptr<Job>& job, size_t more) {
  if (more == 0 || threadsRefused) return;
  Helpers& h = HelperPool();
  std::lock_guard<std::mutex> hold(h.lock);
  if (job->closed) return;
  const size_t before = job->wanted;
  // Never more helpers inside and asked for than the job may have at once.
  const size_t wanted =
      std::min(before + more, job->most - std::min(job->inside + before, job->most) + before);
  if (wanted <= before) return;
  job->wanted = wanted;
  if (before == 0) h.jobs.push_back(job);
  StartHelpersAsked(h);
  h.posted.notify_all();
}

std::shared_ptr<Job> PostJob(std::function<void()> work, size_t helpers) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  job->most = helpers;
  AskForHelpers(job, helpers);
  return job;
}

// No helper joins the job any more; returns once those inside are out.
void CloseJob(const std::shared_ptr<Job>& job) {
  if (!job) return;
  Helpers& h = HelperPool();
  std::unique_lock<std::mutex> hold(h.lock);
  job->closed = true;
  if (job->wanted > 0) {
    h.jobs.erase(std::find(h.jobs.begin(), h.jobs.end(), job));
    job->wanted = 0;
  }
  h.left.wait(hold, [&job] { return job->inside == 0; });
}

void TakeTasks(TaskRun& run) {
  for (size_t i; (i = run.next++) < run.count;) {
    run.failures[i] = CaptureFailure([&run, i] { run.task(i); });
  }
}

// Takes queued tasks while there are any. The owner stays until none is left
// or running that could add one; a helper goes back to the pool as soon as
// nothing is left to take, and AddTask asks for it again.
void WorkOnQueue(TaskQueue& queue, bool owner) {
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
    if (!owner || queue.running == 0) return;
    queue.changed.wait(hold);
  }
}

size_t ThreadsFor(size_t count, TaskLimit limit) {
  size_t threads = limit.threads == 0 ? UsableProcessors() : limit.threads;
  return std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
}

// The caller takes part in what is left of the run, then waits for its helpers.
void JoinRun(TaskRun& run) {
  TakeTasks(run);
  CloseJob(run.job);
  run.job.reset();
}

}  // namespace

TaskRun::~TaskRun() {
  CloseJob(job);
}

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
  TaskRun run;
  run.count = count;
  run.task = task;
  run.failures.resize(count);
  // The caller is one of the threads.
  run.job = PostJob([&run] { TakeTasks(run); }, ThreadsFor(count, limit) - 1);
  JoinRun(run);
  for (const std::exception_ptr& failure : run.failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void AddTask(TaskQueue& queue, QueuedTask task) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    // The failure's slot first: a task is never without one.
    queue.failures.push_back(nullptr);
    queue.tasks.push_back(std::move(task));
  }
  queue.changed.notify_one();
  if (queue.job) AskForHelpers(queue.job, 1);
}

void RunTaskQueue(std::vector<QueuedTask> tasks, TaskLimit limit) {
  TaskQueue queue;
  for (QueuedTask& task : tasks) AddTask(queue, std::move(task));
  // The caller is one of the threads; the helpers are asked for once the
  // first tasks are in, and again for every task added.
  const size_t threads = limit.threads == 0 ? UsableProcessors() : limit.threads;
  queue.job = PostJob([&queue] { WorkOnQueue(queue, false); }, threads - 1);
  WorkOnQueue(queue, true);
  CloseJob(queue.job);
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
  run.job = PostJob([&run] { TakeTasks(run); }, ThreadsFor(count, limit));
  return tasks;
}

void FinishTasks(BackgroundTasks& tasks) {
  if (!tasks.run) return;
  std::shared_ptr<TaskRun> run = std::move(tasks.run);
  JoinRun(*run);
  for (std::exception_ptr& failure : run->failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void WaitForTasks(BackgroundTasks& tasks) {
  if (!tasks.run) return;
  std::shared_ptr<TaskRun> run = std::move(tasks.run);
  JoinRun(*run);
}

void RefuseThreadsForTests(bool refuse) {
  threadsRefused = refuse;
}
