// The task runner: every task runs once, the failure passed on is that of
// the lowest-numbered task whatever the timing, a host that refuses threads
// leaves the work to the caller, and the size follows the affinity mask.
#include "kit/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(RunTasks, RunsEveryTaskOnce) {
  for (size_t count : {0u, 1u, 5u, 200u}) {
    for (size_t threads : {0u, 1u, 3u, 64u}) {
      std::vector<std::atomic<int>> runs(count);
      RunTasks(count, [&](size_t i) { ++runs[i]; }, {threads});
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(runs[i], 1) << "task " << i << " of " << count << ", threads " << threads;
      }
    }
  }
}

// Task 7 fails at once, task 3 only later: task 3's failure is passed on,
// and the tasks after a failure still run.
TEST(RunTasks, PassesOnTheFailureOfTheLowestTask) {
  for (size_t threads : {1u, 4u}) {
    std::atomic<int> ran{0};
    auto task = [&](size_t i) {
      ++ran;
      if (i == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        throw std::runtime_error("three");
      }
      if (i == 7) throw std::runtime_error("seven");
    };
    try {
      RunTasks(10, task, {threads});
      ADD_FAILURE() << "no failure passed on";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "three") << threads;
    }
    EXPECT_EQ(ran, 10);
  }
}

TEST(RunTasks, RefusedThreadsLeaveTheWorkToTheCaller) {
  RefuseThreadsForTests(true);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(50);
  RunTasks(ranOn.size(), [&](size_t i) { ranOn[i] = std::this_thread::get_id(); }, {8});
  BackgroundTasks later = StartTasks(1, [&](size_t) { ranOn[0] = std::this_thread::get_id(); });
  ranOn[0] = {};
  FinishTasks(later);
  RefuseThreadsForTests(false);
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, caller);
}

TEST(StartTasks, FinishPassesTheFailureOnAndWaitDropsIt) {
  BackgroundTasks failing = StartTasks(2, [](size_t i) {
    if (i == 1) throw std::runtime_error("late");
  });
  EXPECT_THROW(FinishTasks(failing), std::runtime_error);
  failing = StartTasks(1, [](size_t) { throw std::runtime_error("dropped"); });
  EXPECT_NO_THROW(WaitForTasks(failing));
  EXPECT_NO_THROW(FinishTasks(failing));  // nothing left to finish
}

// The helpers are kept between runs: a hundred runs are served by a few
// threads, never by a fresh set each (thread ids of Linux are not reused soon).
TEST(RunTasks, LaterRunsAreServedByTheSameHelpers) {
  std::mutex lock;
  std::set<pid_t> threads;
  for (int run = 0; run < 100; ++run) {
    RunTasks(16,
             [&](size_t) {
               std::this_thread::sleep_for(std::chrono::microseconds(50));
               std::lock_guard<std::mutex> hold(lock);
               threads.insert(gettid());
             },
             {4});
  }
  EXPECT_LE(threads.size(), 4 * UsableProcessors() + 1);
}

// Under `taskset -c 0` the process may use one processor, so one thread.
TEST(UsableProcessors, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableProcessors(), static_cast<size_t>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
