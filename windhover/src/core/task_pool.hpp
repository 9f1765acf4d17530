#pragma once
// The shell's worker threads: services' blocking work (files, dialogs aside) runs here so the
// event loop never waits on a disk. Each task belongs to the page whose call it serves. The pages
// take turns: a worker that comes free takes the next task of the page after the one it served
// last, so no page (of any window) waits behind another's backlog beyond the tasks already
// running. When a page goes, its tasks not started are dropped, and those running are asked to
// stop through their stop token, so the page that replaces it gets a worker promptly.
//
// The workers sleep on a plain condition variable and learn of the end from `stopped_`, not from
// a stop token: waiting on a token registers a stop callback, and on Windows the standard
// library (libstdc++ 12, which has no futex there) ends a callback that met the stop request with
// a wait that can miss its wake-up, so the app sometimes never finished ending.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "windhover/page.hpp"

namespace windhover {

class TaskPool {
  public:
    // A task is told through its token when what it works for has gone. It looks at the token
    // between pieces of its work rather than registering a stop callback, for the reason above.
    using Task = std::function<void(std::stop_token)>;

    explicit TaskPool(std::size_t threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // After `stop`, a task is dropped at once.
    void submit(PageId page, Task task);
    // The page has gone: its tasks not started are dropped (and released before this returns),
    // its running ones are asked to stop.
    void drop_page(PageId page);
    // Asks the running tasks to stop, waits for them and drops those not started; no thread is
    // left after it. Called once the app ends, so nothing runs against a shell that is going.
    void stop();

  private:
    struct Running {
        PageId page = no_page;
        std::stop_source stop;
    };

    void work(std::size_t worker);
    // The next task by the pages' turns; the queue must hold one. Under the lock.
    [[nodiscard]] std::pair<PageId, Task> take();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::unordered_map<PageId, std::deque<Task>> queues_;  // the tasks not started, by page
    std::deque<PageId> turns_;  // each page with a task waiting, once, in the order served
    std::vector<std::optional<Running>> running_;  // by worker
    bool stopped_ = false;
    std::vector<std::jthread> threads_;  // joined when they go
};

}  // namespace windhover
