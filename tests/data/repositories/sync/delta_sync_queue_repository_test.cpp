/*
 * Pins down what a queued change looks like once it is stored: the columns of its row, the exact
 * JSON text of its payload, and its fate when the surrounding transaction fails. Static builders
 * make the payload as ordered JSON, enqueue writes it inside a transaction of the caller, and the
 * tests read the table back directly. The payload shapes and the date text are checked on the
 * builders' results alone, without writing a row.
 */
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include "data/db/app_database.h"
#include "support/temp_folders.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Repository = DeltaSyncQueueRepository;

class DeltaSyncQueueRepositoryTest : public ::testing::Test {
protected:
    DeltaSyncQueueRepositoryTest()
        : db_(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_1d2c3b4a"))), outbox_(*db_) {}

    AppDatabase& db() { return *db_; }

    // Built as local time, which is why the expected payloads show midnight as T00:00:00.000
    // without a trailing Z.
    static QDateTime firstOfMarch() { return QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime); }

    // The order of these three members matters: db_ is opened from folders_ and outbox_ is bound
    // to *db_, and members are built in declaration order. Destruction runs backwards, so the
    // database goes before the folders it was opened from.
    TempFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    Repository outbox_;
};

TEST_F(DeltaSyncQueueRepositoryTest, AnEnqueuedChangeIsOnePendingRowWithItsCompactPayload) {
    // Taken in whole seconds, like the check at the end, so a stored time that lost its
    // milliseconds still compares as not earlier.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString uuid = QStringLiteral("0b7f2c4e-9a1d-4c3b-8e5f-6a7b8c9d0e1f");
    db().transaction([&] {
        outbox_.enqueue(uuid, QStringLiteral("vouchers"), QStringLiteral("insert"),
                        Repository::postedVoucherPayload(7, VoucherType::payment, QStringLiteral("PAYMENT-0001"), firstOfMarch()));
    });

    const auto rows = db().deltaSyncQueue().select();
    ASSERT_EQ(rows.size(), 1u);
    const DeltaSyncQueueData& row = rows[0];
    EXPECT_EQ(row.entityTable, "vouchers");
    EXPECT_EQ(row.entitySyncUuid, uuid);
    EXPECT_EQ(row.operation, "insert");
    // The payload is compared as text, so key order and the absence of spaces count as much as the
    // values do.
    EXPECT_EQ(row.payloadJson,
              R"({"id":7,"voucherType":"payment","voucherNumber":"PAYMENT-0001","voucherDate":"2025-03-01T00:00:00.000","status":"posted"})");
    EXPECT_EQ(row.status, "pending");
    EXPECT_EQ(row.attemptCount, 0);
    EXPECT_FALSE(row.nextEligibleAt);
    EXPECT_FALSE(row.lastError);
    EXPECT_GE(row.enqueuedAt.toSecsSinceEpoch(), before);
}

TEST_F(DeltaSyncQueueRepositoryTest, ARowOfATransactionThatRollsBackDoesNotExist) {
    const auto payload = Repository::renamedLedgerPayload(4, QStringLiteral("Cash"));
    // The lambda throws after enqueue has returned, so the row has to go with the rollback, and
    // transaction has to let the same exception through to its caller.
    EXPECT_THROW(db().transaction([&] {
        outbox_.enqueue(QStringLiteral("0b7f2c4e-9a1d-4c3b-8e5f-6a7b8c9d0e1f"), QStringLiteral("ledgers"), QStringLiteral("update"), payload);
        throw std::runtime_error("the change failed after its outbox row");
    }),
                 std::runtime_error);
    EXPECT_TRUE(db().deltaSyncQueue().select().empty());

    // A payload the encoder cannot write fails the caller's transaction too, earlier rows with it.
    nlohmann::ordered_json broken = Repository::renamedLedgerPayload(4, QStringLiteral("Cash"));
    // The bytes 0xff and 0xfe never occur in UTF-8, so nlohmann's dump throws on this string under
    // its default error handling.
    broken["name"] = std::string("\xff\xfe", 2);
    // The first enqueue has a valid payload and the second one fails. An empty table afterwards
    // therefore shows that the good row was undone as well.
    EXPECT_ANY_THROW(db().transaction([&] {
        outbox_.enqueue(QStringLiteral("0b7f2c4e-9a1d-4c3b-8e5f-6a7b8c9d0e1f"), QStringLiteral("ledgers"), QStringLiteral("update"), payload);
        outbox_.enqueue(QStringLiteral("0b7f2c4e-9a1d-4c3b-8e5f-6a7b8c9d0e1f"), QStringLiteral("ledgers"), QStringLiteral("update"), broken);
    }));
    EXPECT_TRUE(db().deltaSyncQueue().select().empty());
}

TEST_F(DeltaSyncQueueRepositoryTest, EachWriterHasItsPayloadShape) {
    struct Case {
        const char* writer;
        nlohmann::ordered_json payload;
        const char* expected;
    };
    // Ids are JSON numbers while minor amounts and quantities are strings, and an absent optional
    // is written as null, not left out. Count lines keep the order given, 7 before 3, where sorted
    // keys would swap them. The two run components with the same item and godown stay apart as 3
    // and 2, not merged into 5. In the renamed ledger only the quotes and the tab are escaped; the
    // Arabic letters stay as raw UTF-8 bytes.
    const Case cases[] = {
        {"reverseVoucher", Repository::reversalVoucherPayload(8, 7, QStringLiteral("REV-PAYMENT-0001")),
         R"({"id":8,"reversalOfVoucherId":7,"voucherNumber":"REV-PAYMENT-0001","status":"posted"})"},
        {"postReferenceVoucher", Repository::referenceVoucherPayload(9, VoucherType::salesOrder, QStringLiteral("SO-0001")),
         R"({"id":9,"voucherType":"salesOrder","voucherNumber":"SO-0001","status":"posted"})"},
        {"createLedger", Repository::createdLedgerPayload(4, QStringLiteral("Al Noor Supplies"), 2, 1, BigInt(-150000)),
         R"({"id":4,"name":"Al Noor Supplies","groupId":2,"currencyId":1,"openingBalanceMinor":"-150000"})"},
        {"renameLedger", Repository::renamedLedgerPayload(4, QStringLiteral("مورد \"النور\"\t")),
         "{\"id\":4,\"name\":\"\xd9\x85\xd9\x88\xd8\xb1\xd8\xaf \\\"\xd8\xa7\xd9\x84\xd9\x86\xd9\x88\xd8\xb1\\\"\\t\"}"},
        {"updatePartyDetails", Repository::partyDetailsPayload(4, true, 15.0, 6, VatTreatment::standardRated),
         R"({"id":4,"maintainBillWise":true,"taxRatePercent":15.0,"taxLedgerId":6,"defaultVatTreatment":"standardRated"})"},
        {"updatePartyDetails without defaults", Repository::partyDetailsPayload(4, false, std::nullopt, std::nullopt, std::nullopt),
         R"({"id":4,"maintainBillWise":false,"taxRatePercent":null,"taxLedgerId":null,"defaultVatTreatment":null})"},
        {"createGroup", Repository::createdGroupPayload(6, QStringLiteral("Debtors"), LedgerNature::asset, std::nullopt),
         R"({"id":6,"name":"Debtors","natureType":"asset","parentGroupId":null})"},
        {"transfer", Repository::stockTransferPayload(3, 7, 1, 2, BigInt(12)),
         R"({"id":3,"stockItemId":7,"fromGodownId":1,"toGodownId":2,"quantityMinor":"12"})"},
        {"recordCount",
         Repository::physicalCountPayload(2, QStringLiteral("PS-1"), firstOfMarch(), 1, {{7, BigInt(40)}, {3, BigInt(0)}}),
         R"({"id":2,"countNumber":"PS-1","countDate":"2025-03-01T00:00:00.000","godownId":1,"lines":{"7":"40","3":"0"}})"},
        {"recordRun",
         Repository::productionRunPayload(5, QStringLiteral("MFG-1"), firstOfMarch(), 4, BigInt(10), 1, BigInt(2500),
                                          {{8, 1, BigInt(3)}, {8, 1, BigInt(2)}}),
         R"({"id":5,"runNumber":"MFG-1","runDate":"2025-03-01T00:00:00.000","finishedItemId":4,"quantityMinor":"10",)"
         R"("finishedGodownId":1,"additionalCostMinor":"2500","components":[{"stockItemId":8,"godownId":1,"quantityMinor":"3"},)"
         R"({"stockItemId":8,"godownId":1,"quantityMinor":"2"}]})"},
    };
    // All cases share this one check, so the writer's name is what tells a failing case from the
    // others.
    for (const Case& c : cases) EXPECT_EQ(c.payload.dump(), c.expected) << c.writer;
}

TEST_F(DeltaSyncQueueRepositoryTest, DatesKeepMillisecondsAndMarkOnlyUtcTimes) {
    // Both checks use the same clock reading and differ only in the time spec: the Z comes from
    // the spec alone, and 09:30 is not shifted.
    const QDateTime local(QDate(2025, 3, 1), QTime(9, 30, 15, 250), Qt::LocalTime);
    EXPECT_EQ(Repository::isoDateTimeText(local), "2025-03-01T09:30:15.250");
    EXPECT_EQ(Repository::isoDateTimeText(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 15, 250), Qt::UTC)), "2025-03-01T09:30:15.250Z");
}

}  // namespace
