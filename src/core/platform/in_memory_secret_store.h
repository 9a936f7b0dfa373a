/*
 * Keeps the entries in a map behind a mutex, so a test may share the object between threads. While
 * setFailing(true) holds, read, write and remove throw before touching anything, but entries and
 * removals still answer, so a test can check that a failed call changed nothing.
 */
#pragma once

#include "core/platform/secret_store.h"

#include <QMap>

#include <mutex>

// Secrets held in memory for the run only: the store tests use. It can be made to fail every
// call, to play a store that cannot be reached.
class InMemorySecretStore : public SecretStore {
public:
    explicit InMemorySecretStore(QMap<QString, QString> entries = {}) : entries_(std::move(entries)) {}

    std::optional<QString> read(const QString& key) override {
        std::lock_guard lock(mutex_);
        failIfAsked();
        const auto it = entries_.constFind(key);
        if (it == entries_.constEnd()) return std::nullopt;
        return *it;
    }
    void write(const QString& key, const QString& value) override {
        std::lock_guard lock(mutex_);
        failIfAsked();
        entries_.insert(key, value);
    }
    void remove(const QString& key) override {
        std::lock_guard lock(mutex_);
        failIfAsked();
        entries_.remove(key);
        // Counts calls that got through, not entries removed: removing an absent key adds one, a
        // call made to fail adds none.
        ++removals_;
    }

    QMap<QString, QString> entries() const {
        // Returns a copy, so the caller can look through it after the lock is released.
        std::lock_guard lock(mutex_);
        return entries_;
    }
    int removals() const {
        std::lock_guard lock(mutex_);
        return removals_;
    }
    void setFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

private:
    void failIfAsked() const {
        if (failing_) throw SecretStoreException(SecretStoreFailure::unavailable, QStringLiteral("store unavailable"));
    }

    mutable std::mutex mutex_;
    QMap<QString, QString> entries_;
    bool failing_ = false;
    int removals_ = 0;
};
