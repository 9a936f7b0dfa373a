#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Where the two interface preferences are kept between runs. Both operations return at once:
// a read answers later, on the thread of `context` and only while it exists; writes are applied
// in the order they were started. A read that fails answers nothing; a write that fails is lost.
class UiPreferenceStore {
public:
    virtual ~UiPreferenceStore() = default;

    virtual void read(const QString& key, QObject* context, std::function<void(std::optional<QString>)> onValue) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
};
