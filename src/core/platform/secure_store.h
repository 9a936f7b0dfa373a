#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The per-user key-value store of the platform, under dotted keys ("ui.locale"). Reads and writes
// are synchronous and may fail by throwing; callers that must not wait run them on a worker.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QMap<QString, QString> readAll() = 0;
};
