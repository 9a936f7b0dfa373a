/*
 * Turns each tablesUpdated signal into a higher number, then announces it.
 */
#include "data/db/books_revision.h"

BooksRevision::BooksRevision(Database& db, QObject* parent) : QObject(parent) {
    connect(&db, &Database::tablesUpdated, this, [this] {
        ++value_;
        emit changed(value_);
    });
}
