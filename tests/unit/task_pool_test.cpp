// The shell's worker threads with real threads: the pages take turns, a page that goes loses the
// tasks it has not started and its running ones are told to stop, and a shutdown ends it all.
// Every wait is for a condition; the time limits only keep a broken pool from hanging the test.

#include "core/task_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace windhover;
using namespace std::chrono_literals;

constexpr auto ceiling = 30s;

// What the tasks did, in order, and a gate a task can wait at until the test opens it.
class Record {
  public:
    void note(std::string what) {
        std::scoped_lock lock(mutex_);
        done_.push_back(std::move(what));
        changed_.notify_all();
    }
    void open() {
        std::scoped_lock lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Whether the gate opened before `stop` was raised. The token is looked at between short
    // waits, as the shell's own tasks look at theirs between chunks of work: a stop callback
    // would bring in the standard library's wait on Windows that can miss its wake-up.
    bool wait_open(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        for (const auto until = std::chrono::steady_clock::now() + ceiling;
             !open_ && !stop.stop_requested() && std::chrono::steady_clock::now() < until;)
            changed_.wait_for(lock, 5ms);
        return open_;
    }
    // Waits until `count` things were noted; what they were.
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, ceiling, [&] { return done_.size() >= count; });
        return done_;
    }
    std::vector<std::string> now() {
        std::scoped_lock lock(mutex_);
        return done_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> done_;
    bool open_ = false;
};

// A task that notes its name when it runs.
TaskPool::Task noting(Record& record, std::string name) {
    return [&record, name](std::stop_token) { record.note(name); };
}

// A task that notes it started, then holds its worker until the gate opens or it is told to stop;
// it notes which came first.
TaskPool::Task holding(Record& record, std::string name) {
    return [&record, name](std::stop_token stop) {
        record.note(name + " started");
        const bool opened = record.wait_open(stop);
        record.note(name + (opened ? " ended" : stop.stop_requested() ? " stopped" : " timed out"));
    };
}

TEST(TaskPool, PagesTakeTurnsWhateverTheirBacklog) {
    Record record;
    TaskPool pool(1);
    // The one worker is busy while the pages queue: page 1 a backlog, pages 2 and 3 after it.
    pool.submit(9, [&](std::stop_token) {
        record.note("first");
        record.wait_open();
    });
    ASSERT_EQ(record.wait_for(1).size(), 1u);
    for (const auto* name : {"a1", "a2", "a3", "a4"}) pool.submit(1, noting(record, name));
    for (const auto* name : {"b1", "b2"}) pool.submit(2, noting(record, name));
    pool.submit(3, noting(record, "c1"));
    record.open();
    EXPECT_EQ(record.wait_for(8),
              (std::vector<std::string>{"first", "a1", "b1", "c1", "a2", "b2", "a3", "a4"}));
}

TEST(TaskPool, APageThatGoesLosesWhatItHasNotStartedAndItsRunningTasksAreTold) {
    Record record;
    TaskPool pool(2);
    pool.submit(1, holding(record, "gone"));
    pool.submit(2, holding(record, "staying"));
    ASSERT_EQ(record.wait_for(2).size(), 2u);  // both workers busy
    // What a queued task holds (a call's budget claim) is let go when its page goes.
    const auto held = std::make_shared<int>(0);
    pool.submit(1, [&record, held](std::stop_token) { record.note("queued of the gone page"); });
    pool.submit(3, noting(record, "another page"));
    ASSERT_EQ(held.use_count(), 2);

    pool.drop_page(1);
    EXPECT_EQ(held.use_count(), 1) << "the dropped task was not released";
    const auto seen = record.wait_for(4);  // the stopped task, then the other page's on its worker
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[2], "gone stopped");
    EXPECT_EQ(seen[3], "another page");
    record.open();
    const auto all = record.wait_for(5);
    EXPECT_EQ(all.back(), "staying ended") << "a task of a page that stays was told to stop";
    pool.stop();
    EXPECT_EQ(record.now().size(), 5u) << "a task of the page that went ran";
}

TEST(TaskPool, StopTellsTheRunningTasksAndDropsTheRest) {
    Record record;
    TaskPool pool(2);
    pool.submit(1, holding(record, "one"));
    pool.submit(2, holding(record, "two"));
    ASSERT_EQ(record.wait_for(2).size(), 2u);
    pool.submit(1, noting(record, "never"));
    pool.stop();  // returns only once the running tasks have ended
    auto seen = record.now();
    std::ranges::sort(seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"one started", "one stopped", "two started",
                                              "two stopped"}));
    const auto held = std::make_shared<int>(0);
    pool.submit(1, [held](std::stop_token) {});
    EXPECT_EQ(held.use_count(), 1) << "a task given after the end is kept";
}

// Workers on their way into their wait when the end comes: a stop that misses one of them
// leaves the app unable to end. Many rounds, as each gives the meeting only one chance.
TEST(TaskPool, StopEndsWorkersOnTheirWayToSleep) {
    for (int round = 0; round < 400; ++round) {
        TaskPool pool(2);
        pool.submit(1, [](std::stop_token) {});
        pool.stop();
    }
}

}  // namespace
