#include "core/task_pool.hpp"

#include <algorithm>
#include <utility>

namespace windhover {

TaskPool::TaskPool(std::size_t threads) : running_(threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

TaskPool::~TaskPool() {
    stop();
}

void TaskPool::stop() {
    decltype(queues_) dropped;  // released out of the lock: a task's captures may answer as they go
    {
        std::scoped_lock lock(mutex_);
        stopped_ = true;
        for (auto& running : running_)
            if (running) running->stop.request_stop();
        dropped.swap(queues_);
        turns_.clear();
    }
    ready_.notify_all();
    threads_.clear();  // joins
}

void TaskPool::submit(PageId page, Task task) {
    {
        std::scoped_lock lock(mutex_);
        if (stopped_) return;  // `task` goes with this scope, out of the lock
        auto& queue = queues_[page];
        if (queue.empty()) turns_.push_back(page);
        queue.push_back(std::move(task));
    }
    ready_.notify_one();
}

void TaskPool::drop_page(PageId page) {
    std::deque<Task> dropped;
    {
        std::scoped_lock lock(mutex_);
        if (const auto queue = queues_.find(page); queue != queues_.end()) {
            dropped.swap(queue->second);
            queues_.erase(queue);
            std::erase(turns_, page);
        }
        for (auto& running : running_)
            if (running && running->page == page) running->stop.request_stop();
    }
}

std::pair<PageId, TaskPool::Task> TaskPool::take() {
    const auto page = turns_.front();
    turns_.pop_front();
    const auto queue = queues_.find(page);
    auto task = std::move(queue->second.front());
    queue->second.pop_front();
    if (queue->second.empty())
        queues_.erase(queue);
    else
        turns_.push_back(page);
    return {page, std::move(task)};
}

void TaskPool::work(std::size_t worker) {
    for (;;) {
        Task task;
        std::stop_token told;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopped_ || !turns_.empty(); });
            if (stopped_) return;
            auto [page, next] = take();
            task = std::move(next);
            told = running_[worker].emplace(Running{.page = page, .stop = {}}).stop.get_token();
        }
        task(told);
        task = nullptr;
        std::scoped_lock lock(mutex_);
        running_[worker].reset();
    }
}

}  // namespace windhover
