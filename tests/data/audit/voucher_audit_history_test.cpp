/*
 * Writes audit rows through the repository and reads them back as the history of one voucher. Each
 * entry after the first carries the changes between its snapshot and the one before, so the order
 * of logging decides the expected result. The fixture keeps its own clock, which makes the times
 * predictable, and the last test damages stored snapshots directly in the database.
 */
#include "data/audit/voucher_audit_history.h"

#include "data/repositories/audit_compliance_repository.h"
#include "support/test_company.h"

#include <gtest/gtest.h>

namespace {

class VoucherAuditHistoryTest : public ::testing::Test {
protected:
    QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0, 250));
    TestCompany company;
    // The clock is read at each call, so moving now changes the time of the next row. Members are
    // initialised in declaration order, so company has to stay above the two objects that take its
    // database.
    AuditComplianceRepository audit{company.db(), [this] { return now; }};
    VoucherAuditHistory history{company.db()};
    std::int64_t sara = 0;

    void SetUp() override {
        sara = company.db().operators().insert(OperatorsCompanion::insert(QStringLiteral("Sara"), QStringLiteral("h"), QStringLiteral("s")));
    }

    void log(const char* action, const char* snapshot, std::int64_t voucherId, std::int64_t operatorId,
             const QString& entityType = QStringLiteral("voucher")) {
        // Moving on a minute first gives each row a later time than the last. The first row falls
        // at 12:01:00.250, and the history is expected to show it without the milliseconds.
        now = now.addSecs(60);
        audit.logAction(QString::fromLatin1(action), Json::parse(snapshot), voucherId, entityType, operatorId);
    }
};

TEST_F(VoucherAuditHistoryTest, AVoucherWithoutRowsHasNoHistory) { EXPECT_TRUE(history.forVoucher(1).empty()); }

TEST_F(VoucherAuditHistoryTest, EachEventShowsWhatChangedSinceTheOneBefore) {
    log("post", R"({"voucherNumber":"PV-0001","createdAt":"a","lines":[{"id":1,"amountMinor":"100"},{"id":2,"amountMinor":"-100"}]})",
        7, sara);
    // This row belongs to another voucher and the next to another entity type with the same id 7;
    // neither may appear in the history or serve as a predecessor.
    log("post", R"({"voucherNumber":"PV-0009"})", 8, sara);
    log("create", R"({"voucherNumber":"PV-0001"})", 7, sara, QStringLiteral("ledger"));
    log("duplicate_warning_overridden", R"({"voucherNumber":"PV-0001","createdAt":"b","lines":[{"id":1,"amountMinor":"100"},{"id":2,"amountMinor":"-100"}]})",
        7, sara + 50);
    // The snapshot has no lines and no createdAt. The lines must show as removed, while the
    // vanished createdAt is ignored.
    log("reverse", R"({"reversedBy":12,"voucherNumber":"PV-0001"})", 7, sara);

    const auto entries = history.forVoucher(7);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].isFirst);
    EXPECT_TRUE(entries[0].changes.empty());
    EXPECT_EQ(entries[0].action, QStringLiteral("post"));
    EXPECT_EQ(entries[0].operatorName, QStringLiteral("Sara"));
    EXPECT_EQ(entries[0].occurredAt, QDateTime(QDate(2024, 6, 1), QTime(12, 1, 0)));

    // Same content apart from a creation stamp: no change, and an unknown operator has no name.
    EXPECT_FALSE(entries[1].isFirst);
    EXPECT_TRUE(entries[1].changes.empty());
    EXPECT_EQ(entries[1].operatorName, std::nullopt);

    const std::vector<FieldChange> expected = {
        {QStringLiteral("lines"), ChangeKind::removed, Json::parse(R"([{"id":1,"amountMinor":"100"},{"id":2,"amountMinor":"-100"}])"), nullptr},
        {QStringLiteral("reversedBy"), ChangeKind::added, nullptr, 12},
    };
    EXPECT_EQ(entries[2].changes, expected);
}

TEST_F(VoucherAuditHistoryTest, ASnapshotThatIsNotJsonFailsTheHistory) {
    log("post", R"({"a":1})", 7, sara);
    company.db().customStatement(QStringLiteral("UPDATE audit_compliance_log SET canonical_snapshot_json = '{broken'"));
    EXPECT_THROW(history.forVoucher(7), Json::parse_error);
    // This text is valid JSON but not a map. The history accepts it and compares the next snapshot
    // as if against an empty map, so "a" counts as added.
    company.db().customStatement(QStringLiteral("UPDATE audit_compliance_log SET canonical_snapshot_json = '[1,2]'"));
    log("post", R"({"a":1})", 7, sara);
    const auto entries = history.forVoucher(7);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].changes, (std::vector<FieldChange>{{QStringLiteral("a"), ChangeKind::added, nullptr, 1}}));
}

}  // namespace
