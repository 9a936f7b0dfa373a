/*
 * Tests the audit log as a hash chain: each row stores a hash over its own content and the hash of
 * the row before it, and firstBrokenEntry walks the rows to find the first that does not fit. The
 * tests fix the exact hashed bytes, then alter, delete or reorder rows through plain SQL and
 * expect the right id back. The rest covers rows in an older hash form, appends that fail or are
 * rolled back, and two connections writing at once.
 */
#include "data/repositories/audit_compliance_repository.h"

#include "data/db/sql/column_types.h"
#include "support/test_company.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// Thrown inside a transaction to have it undone, then caught outside. It carries nothing because
// only its passage matters.
struct Rollback {};

// Computed with Qt directly, so the expected hash does not come from the class under test.
QString independentSha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class AuditComplianceRepositoryTest : public ::testing::Test {
protected:
    // The 900 milliseconds are there to show that the log keeps whole seconds only.
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 900));
    TestCompany company;
    AuditComplianceRepository audit{company.db(), [this] { return now; }};

    // Moves the clock one second on before each row, so appended rows have distinct times. The
    // amount is stored as text, n * 100, so n = 3 gives "300".
    std::int64_t append(int n, const std::optional<Json>& detail = std::nullopt) {
        now = now.addSecs(1);
        Json snapshot = Json::object();
        snapshot["n"] = n;
        snapshot["amountMinor"] = std::to_string(n * 100);
        return audit.logAction(QStringLiteral("post"), snapshot, n, QStringLiteral("voucher"), 1, detail);
    }

    AuditComplianceLogData row(std::int64_t id) {
        return *company.db().auditComplianceLog().selectOne(QStringLiteral("WHERE id = ?"), {id});
    }

    // The first broken row reported after `statement` has changed the log; the change is undone.
    std::optional<std::int64_t> brokenAfter(const QString& statement, const SqlParams& params = {}) {
        // Declared outside the transaction because the throw that undoes the change also leaves
        // the lambda. The log is checked while the change is still visible, and the next call
        // starts from an unchanged log.
        std::optional<std::int64_t> broken;
        try {
            company.db().transaction([&] {
                company.db().customStatement(statement, params);
                broken = audit.firstBrokenEntry();
                throw Rollback{};
            });
        } catch (const Rollback&) {
        }
        return broken;
    }

    // An older-form row hashes its snapshot text alone and has no "v2:" prefix. It is inserted by
    // SQL because logAction writes the current form.
    void insertOlderFormRow(const QString& snapshot, const std::optional<QString>& previous) {
        company.db().customStatement(
            QStringLiteral("INSERT INTO audit_compliance_log (operator_id, entity_type, entity_id, action, canonical_snapshot_json, "
                           "original_state_hash, previous_entry_hash, occurred_at) VALUES (1, 'voucher', 1, 'post', ?, ?, ?, 0)"),
            {snapshot, AuditComplianceRepository::sha256Hex(snapshot), previous ? SqlValue(*previous) : SqlValue()});
    }
};

TEST_F(AuditComplianceRepositoryTest, TheFirstRowHashesExactlyTheEightElementArray) {
    // An empty log counts as intact.
    EXPECT_TRUE(audit.verifyChainIntegrity());
    Json nested = Json::object();
    nested["d"] = 1;
    nested["c"] = 2;
    Json snapshot = Json::object();
    snapshot["b"] = "say \"hi\"\tقيد";
    snapshot["a"] = nested;
    Json detail = Json::object();
    detail["z"] = 1;
    detail["before"] = Json::object({{"rate", 1.0}});
    const auto id = audit.logAction(QStringLiteral("post"), snapshot, 3, QStringLiteral("voucher"), 7, detail);

    const AuditComplianceLogData stored = row(id);
    // Only the top-level keys of the snapshot are sorted: "a" moves before "b", while the nested
    // "d" stays before "c". The change detail keeps its order altogether, "z" before "before".
    EXPECT_EQ(stored.canonicalSnapshotJson, QStringLiteral("{\"a\":{\"d\":1,\"c\":2},\"b\":\"say \\\"hi\\\"\\tقيد\"}"));
    EXPECT_EQ(stored.changeDetailJson, QStringLiteral("{\"z\":1,\"before\":{\"rate\":1.0}}"));
    EXPECT_EQ(stored.previousEntryHash, std::nullopt);
    EXPECT_EQ(stored.occurredAt, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)));
    const std::int64_t seconds = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)).toSecsSinceEpoch();
    // The array holds the previous hash, operator, entity type, entity id, action, time in
    // seconds, snapshot and detail, in that order. The last two go in as JSON strings, not as
    // objects, so their quotes are escaped once more.
    const QByteArray input = "[null,7,\"voucher\",3,\"post\"," + QByteArray::number(seconds) +
                             ",\"{\\\"a\\\":{\\\"d\\\":1,\\\"c\\\":2},\\\"b\\\":\\\"say \\\\\\\"hi\\\\\\\"\\\\tقيد\\\"}\","
                             "\"{\\\"z\\\":1,\\\"before\\\":{\\\"rate\\\":1.0}}\"]";
    EXPECT_EQ(stored.originalStateHash, QStringLiteral("v2:") + independentSha256(input));
    // Three characters for "v2:" and 64 hex digits for the SHA-256.
    EXPECT_EQ(stored.originalStateHash.size(), 67);
    EXPECT_TRUE(audit.verifyChainIntegrity());
}

TEST_F(AuditComplianceRepositoryTest, RowsLinkToTheirPredecessorAndKeepTheirOrderWithinOneSecond) {
    const auto first = audit.logAction(QStringLiteral("a"), Json::object(), 0, QStringLiteral("backup"), 1);
    // The clock has not moved since the first row, so both have the same time and only the id
    // tells their order.
    const auto second = audit.logAction(QStringLiteral("b"), Json::object(), 0, QStringLiteral("backup"), 1);
    EXPECT_LT(first, second);
    EXPECT_EQ(row(second).previousEntryHash, row(first).originalStateHash);
    EXPECT_EQ(row(second).occurredAt, row(first).occurredAt);
    EXPECT_EQ(row(second).changeDetailJson, std::nullopt);
    EXPECT_EQ(row(first).canonicalSnapshotJson, QStringLiteral("{}"));
    EXPECT_TRUE(audit.verifyChainIntegrity());
}

TEST_F(AuditComplianceRepositoryTest, ChangingAnyFieldOfAnyRowIsReportedAtThatRow) {
    Json detail = Json::object({{"before", "x"}});
    std::vector<std::int64_t> ids;
    // Rows 2 and 4 have a change detail and rows 1 and 3 have none, so the CASE statement below
    // tests both adding a detail and removing one.
    for (int n = 1; n <= 4; ++n) ids.push_back(append(n, n % 2 == 0 ? std::optional<Json>(detail) : std::nullopt));
    ASSERT_FALSE(audit.firstBrokenEntry());

    // Some changes alter the type rather than the plain value: text in an integer column, or half
    // a second added to the time. A reader that silently converted them back would miss the
    // change. The edit of original_state_hash drops the first hex digit and appends a 0, so the
    // length stays right.
    const std::vector<QString> changes = {
        QStringLiteral("UPDATE audit_compliance_log SET operator_id = operator_id + 1 WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET operator_id = 'one' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET entity_type = 'ledger' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET entity_id = entity_id + 1 WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET action = 'reverse' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET canonical_snapshot_json = replace(canonical_snapshot_json, '00', '01') WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET original_state_hash = 'v2:' || substr(original_state_hash, 5) || '0' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET previous_entry_hash = 'v2:0' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET change_detail_json = '{\"before\":\"y\"}' WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET change_detail_json = CASE WHEN change_detail_json IS NULL THEN '{}' ELSE NULL END WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET occurred_at = occurred_at + 1 WHERE id = ?"),
        QStringLiteral("UPDATE audit_compliance_log SET occurred_at = occurred_at + 0.5 WHERE id = ?"),
    };
    for (const std::int64_t id : ids) {
        for (const QString& change : changes) {
            EXPECT_EQ(brokenAfter(change, {id}), id) << change.toStdString() << " on row " << id;
        }
    }
    EXPECT_FALSE(audit.firstBrokenEntry());
}

TEST_F(AuditComplianceRepositoryTest, DeletingAMiddleRowBreaksTheNextOneButCuttingTheNewestDoesNot) {
    std::vector<std::int64_t> ids;
    for (int n = 1; n <= 4; ++n) ids.push_back(append(n));
    // The row after the gap is reported, since its previous hash names a row that is gone. Without
    // the first row, the second is at fault for naming a predecessor at all.
    EXPECT_EQ(brokenAfter(QStringLiteral("DELETE FROM audit_compliance_log WHERE id = ?"), {ids[1]}), ids[2]);
    EXPECT_EQ(brokenAfter(QStringLiteral("DELETE FROM audit_compliance_log WHERE id = ?"), {ids[0]}), ids[1]);
    // Rows 1 and 2 still form a complete chain, and no later row is left to point at the missing
    // ones, so the check cannot notice the cut.
    EXPECT_EQ(brokenAfter(QStringLiteral("DELETE FROM audit_compliance_log WHERE id >= ?"), {ids[2]}), std::nullopt);
    // Swapping two rows' places breaks the chain where the order first goes wrong.
    EXPECT_EQ(brokenAfter(QStringLiteral("UPDATE audit_compliance_log SET id = CASE id WHEN ? THEN 100 ELSE id END"), {ids[0]}),
              ids[1]);
}

TEST_F(AuditComplianceRepositoryTest, OlderFormRowsCountOnlyBeforeTheFirstCurrentRow) {
    insertOlderFormRow(QStringLiteral("{\"a\":1}"), std::nullopt);
    insertOlderFormRow(QStringLiteral("{\"a\":2}"), AuditComplianceRepository::sha256Hex(QStringLiteral("{\"a\":1}")));
    const auto current = append(3);
    // The first current row links to the older row's plain hash, so the chain runs on across the
    // change of form.
    EXPECT_EQ(row(current).previousEntryHash, AuditComplianceRepository::sha256Hex(QStringLiteral("{\"a\":2}")));
    EXPECT_TRUE(audit.verifyChainIntegrity());

    // Only the snapshot of an older-form row is covered by its hash.
    EXPECT_EQ(brokenAfter(QStringLiteral("UPDATE audit_compliance_log SET action = 'x', operator_id = 9 WHERE id = 1")), std::nullopt);
    EXPECT_EQ(brokenAfter(QStringLiteral("UPDATE audit_compliance_log SET canonical_snapshot_json = '{\"a\":9}' WHERE id = 1")), 1);

    // An older-form row after a current one is refused even though its own hash matches.
    insertOlderFormRow(QStringLiteral("{\"a\":4}"), row(current).originalStateHash);
    // The inserted row takes the next id, and its link to the current row is correct too. Only its
    // form gives it away, so a rewritten row cannot pass by using the weaker hash.
    EXPECT_EQ(audit.firstBrokenEntry(), current + 1);
}

TEST_F(AuditComplianceRepositoryTest, AValueWithoutJsonFormWritesNothingAndUndoesTheCallersChange) {
    // NaN cannot be written as JSON. It is refused in the snapshot and in the detail alike, and a
    // snapshot that is not an object is refused as well.
    Json bad = Json::object({{"rate", std::nan("")}});
    EXPECT_THROW(audit.logAction(QStringLiteral("post"), bad, 1, QStringLiteral("voucher"), 1), JsonEncodeException);
    EXPECT_THROW(audit.logAction(QStringLiteral("post"), Json::object(), 1, QStringLiteral("voucher"), 1, bad), JsonEncodeException);
    EXPECT_THROW(audit.logAction(QStringLiteral("post"), Json::array(), 1, QStringLiteral("voucher"), 1), JsonEncodeException);
    // The currency is inserted before the failing log call. The exception leaves the caller's
    // transaction, so the currency is undone and no change stays without its audit row.
    EXPECT_THROW(company.db().transaction([&] {
        company.db().currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
        audit.logAction(QStringLiteral("create"), bad, 1, QStringLiteral("currency"), 1);
    }),
                 JsonEncodeException);
    EXPECT_TRUE(company.db().currencies().select().empty());
    EXPECT_TRUE(company.db().auditComplianceLog().select().empty());
}

TEST_F(AuditComplianceRepositoryTest, TheRowGoesWithTheCallersTransaction) {
    append(1);
    EXPECT_THROW(company.db().transaction([&] {
        append(2);
        throw Rollback{};
    }),
                 Rollback);
    EXPECT_EQ(company.db().auditComplianceLog().select().size(), 1u);
    // Row 2 was rolled back, so this row must link to row 1. A previous hash remembered in memory
    // would still point to the lost row and break the chain.
    append(3);
    EXPECT_TRUE(audit.verifyChainIntegrity());
}

TEST_F(AuditComplianceRepositoryTest, TwoConnectionsAppendingAtOnceNeverFork) {
    append(0);
    // Opens the same company file over a second connection, so each thread works on its own and
    // they meet only in the database.
    auto second = AppDatabase::forFile(company.folders(), QStringLiteral("company_0a1b2c3d"));
    AuditComplianceRepository otherAudit(*second);
    AuditComplianceRepository ownAudit(company.db());
    const auto writeMany = [](AuditComplianceRepository& repository) {
        for (int i = 0; i < 40; ++i) repository.logAction(QStringLiteral("post"), Json::object({{"i", i}}), i, QStringLiteral("voucher"), 1);
    };
    std::thread a([&] { writeMany(ownAudit); });
    std::thread b([&] { writeMany(otherAudit); });
    a.join();
    b.join();
    second->close();
    // One row from append(0) and 40 from each thread make 81. If reading the newest hash and
    // inserting were not one locked step, two rows could name the same predecessor, and the chain
    // check would fail.
    EXPECT_EQ(company.db().auditComplianceLog().select().size(), 81u);
    EXPECT_TRUE(audit.verifyChainIntegrity());
}

}  // namespace
