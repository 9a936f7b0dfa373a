#pragma once

#include "data/db/sql/sqlite_connection.h"

#include <QStringList>

class AppDatabase;

// Brings a company file written at an earlier schema version to the current layout: it creates
// the tables, columns and indexes the file lacks and moves data where a layout changed.
//
// Runs on the database's worker inside the opening transaction, so a failure anywhere leaves the
// file with its old layout and version and the next opening simply starts again.
class CompanySchemaUpgrade {
public:
    CompanySchemaUpgrade(const AppDatabase& database, SqliteConnection& connection);

    // Runs every step whose threshold lies above `from`; a version of the current layout or above
    // runs nothing.
    void run(int from);

private:
    void ascendingSteps(int from);
    void descendingSteps(int from);

    template <class Table>
    void rebuild(const Table& table, const QStringList& newColumns);

    const AppDatabase& database_;
    SqliteConnection& connection_;
};
