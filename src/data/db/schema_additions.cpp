#include "data/db/schema_additions.h"

namespace {

QString typeName(SchemaEntity::Kind kind) {
    switch (kind) {
    case SchemaEntity::Kind::table: return QStringLiteral("table");
    case SchemaEntity::Kind::trigger: return QStringLiteral("trigger");
    case SchemaEntity::Kind::index: return QStringLiteral("index");
    }
    return {};
}

std::vector<SchemaEntity> missingFrom(SqliteConnection& connection, const std::vector<SchemaEntity>& entities) {
    std::vector<SchemaEntity> missing;
    for (const SchemaEntity& entity : entities) {
        if (connection.query(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = ? AND name = ?"),
                             {typeName(entity.kind), entity.name})
                .empty()) {
            missing.push_back(entity);
        }
    }
    return missing;
}

}  // namespace

void addMissingEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities) {
    // Looked at first without a lock; again under it, as another connection may have made them in
    // the meantime.
    if (missingFrom(connection, entities).empty()) return;
    connection.begin(true);
    try {
        createAllEntities(connection, missingFrom(connection, entities));
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}
