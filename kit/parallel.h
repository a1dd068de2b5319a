// Work spread over a few threads: numbered tasks taken in order by as many
// threads as the processors this process may use, the caller's among them,
// with the caller's thread alone when the host refuses more threads.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// The processors this process may run on (its affinity mask), at least 1.
size_t UsableProcessors();

// Runs call and gives back what it threw, or nullptr: the one place where a
// failure is held rather than passed on, so that a worker's failure can be
// raised on the thread that waits for it.
std::exception_ptr CaptureFailure(const std::function<void()>& call);

struct TaskLimit {
  size_t threads = 0;  // most threads at once, the caller's included; 0: UsableProcessors()
};

// Runs task(0) .. task(count - 1), each once, taken in that order, and
// returns when all are done. A task's failure stops no other task; the one
// passed on is that of the lowest-numbered task that failed.
void RunTasks(size_t count, const std::function<void(size_t)>& task, TaskLimit limit = {});

// Tasks that add tasks while they run, for work that is found as it is done
// (the parts of a file known once its index is read). Every task runs once,
// each thread taking the oldest task not yet taken; the run ends when no task
// is left or running. A task's failure stops no other task; the one passed on
// is that of the first task added among those that failed.
struct TaskQueue;
using QueuedTask = std::function<void(TaskQueue&)>;
void RunTaskQueue(std::vector<QueuedTask> tasks, TaskLimit limit = {});
void AddTask(TaskQueue& queue, QueuedTask task);

// RunTasks begun now and finished later: the threads it starts work while
// the caller goes on; FinishTasks takes part in what is left, waits, and
// passes on the failure as RunTasks does; WaitForTasks waits and drops it.
// A run that has nothing started is finished at once.
struct TaskRun;
struct BackgroundTasks {
  std::shared_ptr<TaskRun> run;
};
BackgroundTasks StartTasks(size_t count, std::function<void(size_t)> task, TaskLimit limit = {});
void FinishTasks(BackgroundTasks& tasks);
void WaitForTasks(BackgroundTasks& tasks);

// Makes the next thread creation fail as the host would (tests).
void RefuseThreadsForTests(bool refuse);
