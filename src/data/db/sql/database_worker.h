#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// A thread of its own that runs jobs one at a time, in the order they were posted. A database
// object owns one, so its connection is only ever used from that thread.
class DatabaseWorker {
public:
    DatabaseWorker();
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    bool isCurrentThread() const { return std::this_thread::get_id() == threadId_; }

    // Queues a job and returns at once.
    void post(std::function<void()> job);

    // Runs a job on the worker and waits for its result; an exception of the job reaches the
    // caller. Called from the worker itself (a statement inside a job), it runs the job in place.
    template <class F>
    auto call(F&& job) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (isCurrentThread()) return job();
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> future = promise->get_future();
        post([promise, &job]() {
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                    promise->set_value();
                } else {
                    promise->set_value(job());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future.get();
    }

    // Runs the queued jobs, then ends the thread. Later posts are dropped.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};
