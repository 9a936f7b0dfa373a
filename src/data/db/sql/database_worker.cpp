/*
 * Passes jobs from posting threads to one worker thread through a mutex-guarded queue; each runs
 * with the mutex released, so a job can itself post more.
 */
#include "data/db/sql/database_worker.h"

DatabaseWorker::DatabaseWorker() {
    thread_ = std::thread([this] { loop(); });
    threadId_ = thread_.get_id();
}

DatabaseWorker::~DatabaseWorker() { stop(); }

void DatabaseWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DatabaseWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable() && !isCurrentThread()) thread_.join();
}

void DatabaseWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait ends for a job or a stop, so an empty queue here means stopping; jobs
            // queued before the stop still run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}
