/*
 * Filters the database's change signal against the watched set, calling the callback once per
 * notice however many tables match.
 */
#include "data/db/sql/table_watch.h"

TableWatch::TableWatch(Database& db, QSet<QString> tables, std::function<void()> rerun, QObject* context)
    : QObject(context), tables_(std::move(tables)), rerun_(std::move(rerun)) {
    connect(&db, &Database::tablesUpdated, this, &TableWatch::onTablesUpdated);
}

void TableWatch::onTablesUpdated(const QSet<QString>& tables) {
    if (tables.intersects(tables_)) rerun_();
}
