#pragma once

#include "core/platform/secure_store.h"
#include "core/preferences/ui_preference_store.h"

#include <QObject>
#include <QThreadPool>

// The interface preferences in the platform's per-user store. One background thread serves every
// read and write in the order they were started, so the window never waits for the disk.
class SecureUiPreferenceStore : public QObject, public UiPreferenceStore {
    Q_OBJECT

public:
    explicit SecureUiPreferenceStore(SecureStore& store);
    ~SecureUiPreferenceStore() override;

    void read(const QString& key, QObject* context, std::function<void(std::optional<QString>)> onValue) override;
    void write(const QString& key, const QString& value) override;

    // Waits until every started read and write has run (used at shutdown and in tests).
    void waitForDone();

private:
    SecureStore& store_;
    QThreadPool pool_;
};
