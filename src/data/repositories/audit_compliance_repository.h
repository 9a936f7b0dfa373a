#pragma once

#include "core/platform/clock.h"
#include "data/audit/json_text.h"
#include "data/db/app_database.h"

#include <QString>

#include <cstdint>
#include <optional>

// The only writer of the compliance audit log: an append-only hash chain in each company file.
// Each row's hash covers its own content and the hash of the row before it, so editing, deleting
// or reordering stored rows breaks the chain at that row.
class AuditComplianceRepository {
public:
    explicit AuditComplianceRepository(AppDatabase& db, Clock clock = systemClock());

    // Appends one row and gives its id. `snapshot` and `changeDetail` are maps; the snapshot is
    // stored with its top-level keys sorted, the detail in the order it was built. Inside the
    // caller's transaction the row stays or goes with the change it records; on its own it runs in
    // an immediate write transaction, so that a second connection writing the same file can never
    // take the same predecessor.
    std::int64_t logAction(const QString& action, const Json& snapshot, std::int64_t entityId, const QString& entityType,
                           std::int64_t operatorId, const std::optional<Json>& changeDetail = std::nullopt);

    // Walks the whole log in id order, one row at a time, and gives the id of the first row that
    // breaks the chain: a link to a different predecessor, a hash that does not recompute, an
    // older-form row after a current one, or a value of the wrong kind. Nothing when intact.
    std::optional<std::int64_t> firstBrokenEntry();

    // How far a walk along the chain has come: the last row found sound with its hash and form,
    // and the first row found broken, after which the walk goes no further.
    struct ChainWalk {
        std::int64_t lastId = 0;
        std::optional<QString> lastHash;
        bool afterCurrentForm = false;
        std::optional<std::int64_t> broken;
    };
    // Goes on from `walk` over the rows after its last one, in id order: a fresh walk checks the
    // whole log, a kept one only the rows appended since. Only for a log whose walked rows are
    // known unchanged.
    void continueChainWalk(ChainWalk& walk);

    // Whether the whole chain is intact (also when the log is empty).
    bool verifyChainIntegrity() { return !firstBrokenEntry().has_value(); }

    // The snapshot as stored: top-level keys sorted by UTF-16 code units, nested values untouched.
    static QString canonicalize(const Json& snapshot);

    // "v2:" and the SHA-256 in hex of the JSON array [previous hash, operator, entity type,
    // entity id, action, whole seconds, canonical snapshot, change detail].
    static QString chainedHash(const QString& action, const QString& canonical, const std::optional<QString>& changeDetail,
                               std::int64_t entityId, const QString& entityType, std::int64_t occurredAtSeconds,
                               std::int64_t operatorId, const std::optional<QString>& previousHash);

    // SHA-256 of the UTF-8 bytes of `text` as 64 lower-case hex digits.
    static QString sha256Hex(const QString& text);
    static QString sha256Hex(const std::string& utf8);

private:
    AppDatabase& db_;
    Clock clock_;
};
