#pragma once

#include "data/db/sql/schema_entity.h"

#include <vector>

// Creates those of `entities` the file lacks, in a transaction of its own (a savepoint inside one),
// for objects kept apart from a company file's stored layout: indexes and guards that can always be
// made again, so a file gains any it lacks when it is opened for writing and its version stays
// where it is. An opening of a complete file writes nothing.
void addMissingEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities);

// As addMissingEntities, for objects whose exact text matters, such as guards: one the file lacks
// is created, and one stored in another form (an earlier version's, or one rewritten by another
// program) is dropped and created as this program writes it.
void putBackEntities(SqliteConnection& connection, const std::vector<SchemaEntity>& entities);
