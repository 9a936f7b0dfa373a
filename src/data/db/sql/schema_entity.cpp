/*
 * Executes the entities in list order, so a table must precede its indexes.
 */
#include "data/db/sql/schema_entity.h"

void createAllEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities) {
    for (const SchemaEntity& entity : entities) connection.execute(entity.sql);
}
