/*
 * Declares the delta_sync_queue table, which holds changes waiting to be synced, each with its
 * payload and the state of its delivery attempts.
 */
#pragma once

#include "data/db/sql/table.h"

/* An entry names its target by table name and sync UUID, not by a foreign key, so it does not
   depend on the target row still being there. status is free text with the default pending, so
   code that filters on it must use the same spelling. */
#define KELVARO_DELTA_SYNC_QUEUE_COLUMNS(C)                                        \
    C(id, std::int64_t, "id", col::autoId())                                       \
    C(entityTable, QString, "entity_table", col::plain())                          \
    C(entitySyncUuid, QString, "entity_sync_uuid", col::plain())                   \
    C(operation, QString, "operation", col::plain())                               \
    C(payloadJson, QString, "payload_json", col::plain())                          \
    C(status, QString, "status", col::plain().defaultText("pending"))              \
    C(attemptCount, std::int64_t, "attempt_count", col::plain().defaultValue(0))   \
    C(nextEligibleAt, std::optional<QDateTime>, "next_eligible_at", col::plain())  \
    C(lastError, std::optional<QString>, "last_error", col::plain())               \
    C(enqueuedAt, QDateTime, "enqueued_at", col::plain().defaultNow())

KELVARO_ROW(DeltaSyncQueueData, KELVARO_DELTA_SYNC_QUEUE_COLUMNS)
KELVARO_HOLDER(DeltaSyncQueueCompanion, KELVARO_DELTA_SYNC_QUEUE_COLUMNS,
    static DeltaSyncQueueCompanion insert(QString entityTable, QString entitySyncUuid, QString operation,
                                          QString payloadJson);)
KELVARO_TABLE(DeltaSyncQueueTable, DeltaSyncQueueData, DeltaSyncQueueCompanion)
