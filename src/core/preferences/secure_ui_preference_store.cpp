/*
 * Runs each preference read and write as a task on a private thread pool and hands read results
 * back through the event loop. The caller's thread only queues work; an exception from the store
 * ends in a debug message.
 */
#include "core/preferences/secure_ui_preference_store.h"

#include <QDebug>
#include <QPointer>

SecureUiPreferenceStore::SecureUiPreferenceStore(SecureStore& store) : store_(store) {
    // One thread is what keeps the tasks in order: with two, a later write could finish before an
    // earlier one.
    pool_.setMaxThreadCount(1);
}

// Queued tasks use this object and the store, so both must live until the pool is idle.
SecureUiPreferenceStore::~SecureUiPreferenceStore() { pool_.waitForDone(); }

void SecureUiPreferenceStore::read(const QString& key, QObject* context,
                                   std::function<void(std::optional<QString>)> onValue) {
    QPointer<QObject> guard(context);
    pool_.start([this, key, guard, onValue = std::move(onValue)] {
        std::optional<QString> value;
        try {
            value = store_.read(key);
        } catch (const std::exception& e) {
            qDebug().noquote() << "Interface preference" << key << "could not be read:" << e.what();
            // The callback is not called at all here, whereas an absent key calls it with an empty
            // optional.
            return;
        }
        // Delivered through the store, which lives on the interface thread and outlives its reads.
        QMetaObject::invokeMethod(this, [guard, value, onValue] {
            if (guard) onValue(value);
        }, Qt::QueuedConnection);
    });
}

void SecureUiPreferenceStore::write(const QString& key, const QString& value) {
    pool_.start([this, key, value] {
        try {
            store_.write(key, value);
        } catch (const std::exception& e) {
            qDebug().noquote() << "Interface preference" << key << "could not be written:" << e.what();
        }
    });
}

void SecureUiPreferenceStore::waitForDone() { pool_.waitForDone(); }
