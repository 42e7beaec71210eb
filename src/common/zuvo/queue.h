#pragma once
// A thread-safe bounded FIFO. Producers never wait for room: put_nowait refuses when full.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace zuvo {

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity) : capacity_(capacity) {}

    // Adds at the back; false (and nothing added) when the queue is full.
    bool put_nowait(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (capacity_ && items_.size() >= capacity_) return false;
            items_.push_back(std::move(item));
        }
        cv_.notify_one();
        return true;
    }

    // As put_nowait, without waking a waiting consumer: the caller calls notify() once its
    // items are in (a consumer that is awake takes them anyway).
    bool put_nowait_quiet(T item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (capacity_ && items_.size() >= capacity_) return false;
        items_.push_back(std::move(item));
        return true;
    }
    // Wakes a consumer waiting in get().
    void notify() { cv_.notify_one(); }

    // Adds at the back, dropping the oldest item when full; returns true if one was dropped.
    bool put_dropping_oldest(T item) {
        bool dropped = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (capacity_ && items_.size() >= capacity_) { items_.pop_front(); dropped = true; }
            items_.push_back(std::move(item));
        }
        cv_.notify_one();
        return dropped;
    }

    // Waits up to `timeout_s` seconds for an item.
    std::optional<T> get(double timeout_s) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout_s), [&] { return !items_.empty(); }))
            return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Waits as long as it takes for an item.
    T get() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty(); });
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    std::optional<T> get_nowait() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Removes everything; returns how many items were dropped.
    size_t clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t n = items_.size();
        items_.clear();
        return n;
    }

    size_t size() const { std::lock_guard<std::mutex> lock(mutex_); return items_.size(); }
    bool empty() const { return size() == 0; }
    bool full() const { std::lock_guard<std::mutex> lock(mutex_); return capacity_ && items_.size() >= capacity_; }
    size_t capacity() const { return capacity_; }

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> items_;
};

}  // namespace zuvo
