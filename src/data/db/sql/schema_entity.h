#pragma once

#include "data/db/sql/sqlite_connection.h"

#include <QString>

#include <vector>

// One object of a schema, created in list order by create-all: a table from its declaration, a
// trigger or an index from its stored text, executed verbatim.
struct SchemaEntity {
    enum class Kind { table, trigger, index };
    Kind kind;
    QString name;
    QString sql;
};

void createAllEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities);
