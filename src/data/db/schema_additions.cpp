/*
 * Brings a file's tables, triggers and indexes in line with a given list. Both public functions go
 * through createMissing and differ in one flag: whether an entity stored under the right name but
 * with other SQL counts as missing. Whatever is missing is dropped and created again in one
 * transaction, so a failure leaves the file as it was.
 */
#include "data/db/schema_additions.h"

namespace {

// The words match the type column of sqlite_master; in upper case they also serve as the keyword
// after DROP.
QString typeName(SchemaEntity::Kind kind) {
    switch (kind) {
    case SchemaEntity::Kind::table: return QStringLiteral("table");
    case SchemaEntity::Kind::trigger: return QStringLiteral("trigger");
    case SchemaEntity::Kind::index: return QStringLiteral("index");
    }
    return {};
}

// Those of `entities` the file lacks or, with `sameText`, holds under another text.
std::vector<SchemaEntity> missingFrom(SqliteConnection& connection, const std::vector<SchemaEntity>& entities, bool sameText) {
    std::vector<SchemaEntity> missing;
    for (const SchemaEntity& entity : entities) {
        const auto stored = connection.query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = ? AND name = ?"),
                                             {typeName(entity.kind), entity.name});
        // The comparison is exact, so even a difference in spacing counts as another text.
        if (stored.empty() || (sameText && stored.front().at(0).text() != entity.sql)) missing.push_back(entity);
    }
    return missing;
}

void createMissing(SqliteConnection& connection, const std::vector<SchemaEntity>& entities, bool sameText) {
    // Looked at first without a lock; again under it, as another connection may have made them in
    // the meantime.
    if (missingFrom(connection, entities, sameText).empty()) return;
    connection.begin(true);
    try {
        for (const SchemaEntity& entity : missingFrom(connection, entities, sameText)) {
            // With sameText an older form may still hold the name, and CREATE would fail on it.
            // For an entity that is absent the DROP does nothing; for a table it would take the
            // rows along.
            connection.execute(QStringLiteral("DROP %1 IF EXISTS main.\"%2\"").arg(typeName(entity.kind).toUpper(), entity.name));
            connection.execute(entity.sql);
        }
        connection.commit();
    } catch (...) {
        // Also brings back whatever was dropped before the failure.
        connection.rollback();
        throw;
    }
}

}  // namespace

void addMissingEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities) {
    createMissing(connection, entities, false);
}

void putBackEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities) {
    createMissing(connection, entities, true);
}
