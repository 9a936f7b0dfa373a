/*
 * Defines the delta_sync_queue table and builds the companion for a queued change.
 */
#include "data/db/tables/delta_sync_queue_table.h"

KELVARO_DEFINE_TABLE(DeltaSyncQueueTable, DeltaSyncQueueData, DeltaSyncQueueCompanion, "delta_sync_queue",
                     KELVARO_DELTA_SYNC_QUEUE_COLUMNS)

DeltaSyncQueueCompanion DeltaSyncQueueCompanion::insert(QString entityTable, QString entitySyncUuid, QString operation,
                                                        QString payloadJson) {
    // The delivery state is not passed in: a new entry starts as pending with 0 attempts, no last
    // error and no time to wait for.
    DeltaSyncQueueCompanion h;
    h.entityTable = std::move(entityTable);
    h.entitySyncUuid = std::move(entitySyncUuid);
    h.operation = std::move(operation);
    h.payloadJson = std::move(payloadJson);
    return h;
}
