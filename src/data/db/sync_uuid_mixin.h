#pragma once

#include <QString>

// A table with this trait identifies each row across fiscal-year files by a random version-4 UUID
// in its first column; an insert that leaves it out gets a fresh one from the secure source.
#define KELVARO_HAS_SYNC_UUID(C) C(syncUuid, QString, "sync_uuid", col::syncUuid())

// A new version-4 UUID in its 36-character lower-case form.
QString newSyncUuid();
