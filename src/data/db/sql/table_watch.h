#pragma once

#include "data/db/sql/database.h"

#include <QObject>
#include <QSet>

#include <functional>

// Re-runs a query whenever a change notice of its database names one of its tables. It lives on
// the thread of its context (its parent), so the re-read is asked for and answered there; it ends
// with its context.
class TableWatch : public QObject {
    Q_OBJECT

public:
    TableWatch(Database& db, QSet<QString> tables, std::function<void()> rerun, QObject* context);

private:
    void onTablesUpdated(const QSet<QString>& tables);

    QSet<QString> tables_;
    std::function<void()> rerun_;
};

// Runs `query` on the database's worker now and after every change to `tables`, handing each
// result to `onResult` on the thread of `context` while `context` exists.
template <class R>
TableWatch* watchQuery(Database& db, QSet<QString> tables, QObject* context, std::function<R()> query,
                       std::function<void(R)> onResult, std::function<void(std::exception_ptr)> onError = {}) {
    auto run = [&db, context, query, onResult, onError] { db.submit<R>(context, query, onResult, onError); };
    auto* watch = new TableWatch(db, std::move(tables), run, context);
    run();
    return watch;
}
