/*
 * Appends rows to the audit log as a hash chain and checks that chain. An append reads the newest
 * row's hash, hashes it together with the new row's own fields and stores both hashes in one
 * transaction. A check walks the rows in id order and recomputes each hash from the stored
 * columns, carrying the id, hash and form of the last sound row. Both sides build the current form
 * through the same function, so its input and the stored columns must stay in step.
 */
#include "data/repositories/audit_compliance_repository.h"

#include "data/db/sql/column_types.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace {

// Tells the two hash forms apart. The older form is bare hex, and as "v" is no hex digit, such a
// hash cannot begin with this prefix.
const QString kCurrentFormPrefix = QStringLiteral("v2:");

Json textOrNull(const std::optional<QString>& text) { return text ? JsonText::text(*text) : Json(nullptr); }

// The stored columns of one row as the verifier reads them, before any kind is trusted.
struct StoredEntry {
    std::int64_t id = 0;
    // Points into the result row, as do the fields below, so an entry must not outlive the
    // callback that received the row.
    const SqlValue* operatorId;
    const SqlValue* entityType;
    const SqlValue* entityId;
    const SqlValue* action;
    const SqlValue* snapshot;
    const SqlValue* hash;
    const SqlValue* previousHash;
    const SqlValue* changeDetail;
    const SqlValue* occurredAt;

    // Must hold before text() or integer() is called on a field; only the previous hash and the
    // change detail may be null.
    bool hasExpectedKinds() const {
        return operatorId->isInteger() && entityType->isText() && entityId->isInteger() && action->isText() &&
               snapshot->isText() && hash->isText() && (previousHash->isNull() || previousHash->isText()) &&
               (changeDetail->isNull() || changeDetail->isText()) && occurredAt->isInteger();
    }
};

std::optional<QString> optionalText(const SqlValue& value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.text());
}

}  // namespace

AuditComplianceRepository::AuditComplianceRepository(AppDatabase& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

std::int64_t AuditComplianceRepository::logAction(const QString& action, const Json& snapshot, std::int64_t entityId,
                                                  const QString& entityType, std::int64_t operatorId,
                                                  const std::optional<Json>& changeDetail) {
    // Encoded before any database work: a value without a JSON form writes nothing.
    const QString canonical = canonicalize(snapshot);
    std::optional<QString> detail;
    if (changeDetail) {
        if (!changeDetail->is_object()) throw JsonEncodeException("A change detail must be a map");
        detail = QString::fromStdString(JsonText::write(*changeDetail));
    }
    // The newest hash is read in the same transaction that inserts the row, so no other append can
    // slip in between. In an empty log it stays unset, and the first row stores null as its
    // predecessor.
    return db_.transaction([&] {
        std::optional<QString> previousHash;
        const auto newest = db_.customSelect(
            QStringLiteral("SELECT CAST(original_state_hash AS TEXT) FROM audit_compliance_log ORDER BY id DESC LIMIT 1"));
        if (!newest.empty()) previousHash = newest.front().at(0).text();
        // The hash covers the same whole second that is stored: a clock at 12:00:00.750 is hashed
        // and written as 12:00:00, so the walk can recompute it from the column.
        const std::int64_t seconds = dateTimeToUnixSeconds(clock_());
        AuditComplianceLogCompanion row = AuditComplianceLogCompanion::insert(
            operatorId, entityType, entityId, action, canonical,
            chainedHash(action, canonical, detail, entityId, entityType, seconds, operatorId, previousHash));
        row.previousEntryHash = previousHash;
        row.changeDetailJson = detail;
        row.occurredAt = dateTimeFromUnixSeconds(seconds);
        return db_.auditComplianceLog().insert(row);
    });
}

std::optional<std::int64_t> AuditComplianceRepository::firstBrokenEntry() {
    ChainWalk walk;
    continueChainWalk(walk);
    return walk.broken;
}

void AuditComplianceRepository::continueChainWalk(ChainWalk& walk) {
    if (walk.broken) return;
    db_.customSelectEach(
        QStringLiteral("SELECT id, operator_id, entity_type, entity_id, action, canonical_snapshot_json, original_state_hash, "
                       "previous_entry_hash, change_detail_json, occurred_at FROM audit_compliance_log WHERE id > ? ORDER BY id"),
        {walk.lastId}, [&](const ResultRow& row) {
            if (walk.broken) return;
            const StoredEntry entry{row.at(0).integer(), &row.at(1), &row.at(2), &row.at(3), &row.at(4),
                                    &row.at(5),          &row.at(6), &row.at(7), &row.at(8), &row.at(9)};
            // Kinds are tested first because optionalText takes only null or text. The link test
            // finds a deleted row: with rows 1, 2 and 3 and row 2 gone, row 3 still names the hash
            // of 2 while the walk holds that of 1, so 3 is reported.
            if (!entry.hasExpectedKinds() || optionalText(*entry.previousHash) != walk.lastHash) {
                walk.broken = entry.id;
                return;
            }
            const QString& hash = entry.hash->text();
            const bool isCurrentForm = hash.startsWith(kCurrentFormPrefix);
            if (walk.afterCurrentForm && !isCurrentForm) {
                walk.broken = entry.id;
                return;
            }
            const QString recomputed =
                isCurrentForm ? chainedHash(entry.action->text(), entry.snapshot->text(), optionalText(*entry.changeDetail),
                                            entry.entityId->integer(), entry.entityType->text(), entry.occurredAt->integer(),
                                            entry.operatorId->integer(), optionalText(*entry.previousHash))
                              : sha256Hex(entry.snapshot->text());
            if (recomputed != hash) {
                walk.broken = entry.id;
                return;
            }
            // Moves on only after the checks above have passed, so a kept walk resumes right after
            // the last sound row.
            walk.lastId = entry.id;
            walk.lastHash = hash;
            walk.afterCurrentForm = isCurrentForm;
        });
}

QString AuditComplianceRepository::canonicalize(const Json& snapshot) {
    return QString::fromStdString(JsonText::write(JsonText::withSortedKeys(snapshot)));
}

QString AuditComplianceRepository::chainedHash(const QString& action, const QString& canonical,
                                               const std::optional<QString>& changeDetail, std::int64_t entityId,
                                               const QString& entityType, std::int64_t occurredAtSeconds,
                                               std::int64_t operatorId, const std::optional<QString>& previousHash) {
    // The order of the elements is part of the stored format: changing it would make existing
    // "v2:" rows fail the walk. JSON also keeps a missing value apart from a text, null against
    // "null".
    const Json input = Json::array({textOrNull(previousHash), operatorId, JsonText::text(entityType), entityId,
                                    JsonText::text(action), occurredAtSeconds, JsonText::text(canonical),
                                    textOrNull(changeDetail)});
    return kCurrentFormPrefix + sha256Hex(JsonText::write(input));
}

QString AuditComplianceRepository::sha256Hex(const QString& text) { return sha256Hex(text.toStdString()); }

QString AuditComplianceRepository::sha256Hex(const std::string& utf8) {
    // The buffer fits the largest digest OpenSSL has; SHA-256 fills 32 bytes of it, and only those
    // become the 64 hex digits.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(utf8.data(), utf8.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(length)).toHex());
}
