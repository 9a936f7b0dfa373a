/*
 * Keeps the entries in a map under one mutex, with two switches a test can set from another
 * thread: one holds reads back, the other makes reads and writes throw.
 */
#pragma once

#include "core/platform/secure_store.h"

#include <QMap>

#include <condition_variable>
#include <mutex>

// The per-user store kept in memory. Reads can be held back until `release()`, to play a disk
// that answers late; a store can also be made to fail every call.
class InMemorySecureStore : public SecureStore {
public:
    explicit InMemorySecureStore(QMap<QString, QString> entries = {}, bool holdReads = false)
        : entries_(std::move(entries)), holding_(holdReads) {}

    std::optional<QString> read(const QString& key) override {
        std::unique_lock lock(mutex_);
        // Waiting gives up the mutex, so writes, setFailing and release can run meanwhile. The
        // failing switch and the entries are looked at only afterwards, so a held read answers
        // with the state at its release.
        released_.wait(lock, [this] { return !holding_; });
        if (failing_) throw std::runtime_error("store unavailable");
        const auto it = entries_.constFind(key);
        if (it == entries_.constEnd()) return std::nullopt;
        return *it;
    }
    void write(const QString& key, const QString& value) override {
        std::lock_guard lock(mutex_);
        if (failing_) throw std::runtime_error("store unavailable");
        entries_.insert(key, value);
    }
    void remove(const QString& key) override {
        std::lock_guard lock(mutex_);
        entries_.remove(key);
    }
    QMap<QString, QString> readAll() override {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    // Opens the store for good, as nothing sets the hold again. All waiting reads are woken, after
    // the mutex is free for them to take.
    void release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    void setFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    QMap<QString, QString> entries_;
    bool holding_;
    bool failing_ = false;
};
