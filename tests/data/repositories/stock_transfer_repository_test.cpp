/*
 * Checks moving stock between locations: who may do it, how much may leave on a given date, and
 * what is recorded. Stock is laid down as raw movements or counts, a transfer is attempted through
 * the repository, and the result is read from the location balances and the tables written. The
 * repository asks an access guard for permission, and the guard reads the signed-in operator from
 * the fixture, so a test changes user by assigning one field. The last test runs two database
 * connections to the same file against each other.
 */
#include "data/repositories/stock_transfer_repository.h"

#include "data/inventory/location_stock_engine.h"
#include "data/inventory/valuation_engine.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refusal.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

class StockTransferRepositoryTest : public ::testing::Test, protected BooksFixture {
protected:
    StockTransferRepositoryTest() { signedIn = accountant; }

    // A zero id stands for the default, which is the main store, the branch or the widget, and no
    // operator means the accountant. Arguments can so be left out from the right.
    std::int64_t transfer(std::int64_t quantity, const QDateTime& date, std::int64_t from = 0, std::int64_t to = 0,
                          std::int64_t item = 0, std::optional<std::int64_t> by = std::nullopt) {
        return transfers.transfer(from ? from : mainStore, by.value_or(accountant), quantity, item ? item : widget, to ? to : branch, date,
                                  QStringLiteral("TRF-1"));
    }
    // The outcome of a transfer as a short word: "ok", "denied", "short: <message>" or the refusal's reason.
    std::string outcome(std::int64_t quantity, const QDateTime& date, std::int64_t from = 0, std::int64_t to = 0,
                        std::optional<std::int64_t> by = std::nullopt) {
        try {
            transfer(quantity, date, from, to, 0, by);
            return "ok";
        } catch (const PermissionDeniedException& e) {
            return "denied " + enumName(e.role()).toStdString();
        } catch (const InsufficientStockAtLocationException& e) {
            return std::string("short: ") + e.what();
        } catch (const Refusal& e) {
            return enumName(e.reason()).toStdString();
        }
    }
    // Rows in the three tables that a transfer writes to. The tests rely on their setup adding
    // nothing to these, so zero proves that a refusal left no trace.
    std::int64_t writes() { return count("stock_transfers") + count("audit_compliance_log") + count("delta_sync_queue"); }
    // A location without an entry for the widget reads as zero.
    BigInt at(std::int64_t godown) { return transfers.quantityByGodown(widget).valueOr0(godown); }
    BigInt cached() { return db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {widget}).currentQtyMinor; }

    std::optional<std::int64_t> signedIn;
    // Captures the fixture and reads signedIn at each call, so a later assignment takes effect at
    // once. Must be declared before transfers, which is built from it.
    AccessGuard guard{db(), [this] { return signedIn; }};
    StockTransferRepository transfers{db(), guard};
};

// Several cases break two rules at once to fix the order of the checks: the location is judged
// before the quantity, and the quantity before the permission. An inactive accountant is refused
// as if a viewer.
TEST_F(StockTransferRepositoryTest, RefusesInOrderAndWritesNothing) {
    rawStock(VoucherType::purchase, day(1), widget, mainStore, 10);
    const std::int64_t inactive = operatorWith("Former clerk", OperatorRole::accountant, false);
    struct Case {
        const char* name;
        std::int64_t quantity;
        std::int64_t from, to;
        std::optional<std::int64_t> by;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"same location before the quantity", 0, mainStore, mainStore, std::nullopt, "transferSameLocation"},
        {"zero", 0, mainStore, branch, std::nullopt, "transferQuantityNotPositive"},
        {"negative, even for a viewer", -3, mainStore, branch, viewer, "transferQuantityNotPositive"},
        {"a viewer", 1, mainStore, branch, viewer, "denied viewer"},
        {"an inactive operator", 1, mainStore, branch, inactive, "denied viewer"},
        {"someone who is not signed in", 1, mainStore, branch, manager, "denied viewer"},
        {"more than the source holds", 11, mainStore, branch, std::nullopt, "short: Only 10 available at this location, cannot transfer 11"},
        {"from a location that never held it", 1, branch, mainStore, std::nullopt, "short: Only 0 available at this location, cannot transfer 1"},
    };
    for (const Case& c : cases) {
        // The viewer and the inactive clerk are signed in as themselves, so it is their own
        // standing that refuses them. The manager is not, so that case tests a named operator who
        // differs from the signed-in accountant.
        if (c.by == viewer || c.by == inactive) signedIn = c.by;
        EXPECT_EQ(outcome(c.quantity, day(5), c.from, c.to, c.by), c.expected) << c.name;
        signedIn = accountant;
    }
    EXPECT_EQ(writes(), 0);

    // The refusal does not depend on the company allowing sales before stock is entered.
    allowNegativeStock();
    EXPECT_EQ(outcome(11, day(5)), "short: Only 10 available at this location, cannot transfer 11");
    EXPECT_EQ(writes(), 0);
}

// What may leave is the lowest balance from the transfer date onwards. Moving 3 on day 5 would
// leave 7 then, but -1 after the sale of 8 on day 12.
TEST_F(StockTransferRepositoryTest, CountsEveryLaterIssueAndTheExactQuantityPasses) {
    // 10 in on day 1, a sale of 8 dated next week: only 2 may leave today.
    rawStock(VoucherType::purchase, day(1), widget, mainStore, 10);
    rawStock(VoucherType::sales, day(12), widget, mainStore, -8);
    EXPECT_EQ(outcome(3, day(5)), "short: Only 2 available at this location, cannot transfer 3");
    // After the sale the same 2 remain.
    EXPECT_EQ(outcome(3, day(13)), "short: Only 2 available at this location, cannot transfer 3");

    const std::int64_t id = transfer(2, day(5, 15));
    EXPECT_EQ(at(mainStore), 0);
    EXPECT_EQ(at(branch), 2);
    EXPECT_EQ(cached(), 2);  // refreshed: 10 − 8

    const StockTransfer row = db().stockTransfers().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(row.quantityMinor, 2);
    EXPECT_EQ(row.voucherNumber, "TRF-1");
    EXPECT_EQ(row.narration, std::nullopt);
    EXPECT_EQ(row.operatorId, accountant);
    EXPECT_EQ(row.transferDate, day(5, 15));
    EXPECT_FALSE(row.syncUuid.isEmpty());

    const auto audit = db().auditComplianceLog().selectSingle(QStringLiteral("ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(audit.action, "transfer");
    EXPECT_EQ(audit.entityType, "stock_transfer");
    EXPECT_EQ(audit.entityId, id);
    EXPECT_EQ(audit.operatorId, accountant);
    // Takes the first row without sorting, which works because the refused attempts above wrote no
    // audit entry and just one exists.
    const Json snapshot = Json::parse(db().customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log")).front().at(0).text().toStdString());
    EXPECT_EQ(snapshot["quantityMinor"], "2");
    EXPECT_EQ(snapshot["voucherNumber"], "TRF-1");
    EXPECT_EQ(snapshot["fromGodownId"], mainStore);
    EXPECT_EQ(snapshot["toGodownId"], branch);
    EXPECT_EQ(snapshot["transferDate"], day(5, 15).toString(Qt::ISODateWithMs).toStdString());

    const auto queued = db().deltaSyncQueue().selectSingle(QStringLiteral("ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(queued.entityTable, "stock_transfers");
    EXPECT_EQ(queued.operation, "insert");
    EXPECT_EQ(queued.entitySyncUuid, row.syncUuid);
    // Both sides are parsed, so the order of the keys does not matter. The quantity is text while
    // the ids are numbers.
    EXPECT_EQ(Json::parse(queued.payloadJson.toStdString()),
              Json::parse("{\"id\":" + std::to_string(id) + ",\"stockItemId\":" + std::to_string(widget) + ",\"fromGodownId\":" +
                          std::to_string(mainStore) + ",\"toGodownId\":" + std::to_string(branch) + ",\"quantityMinor\":\"2\"}"));

    // The value of the stock does not move with it.
    const auto valued = InventoryValuationEngine::valuateAll(db(), {db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {widget})});
    // Two units are left over both locations at 100 each; the transfer is neither a purchase nor a
    // sale in the valuation.
    EXPECT_EQ(valued.at(widget).first.closingQuantityMinor, 2);
    EXPECT_EQ(valued.at(widget).first.closingValueMinor, 200);
}

// The count sets the main store to 3 on day 9, so no more than 3 may leave on day 5 even though 10
// are there on that day.
TEST_F(StockTransferRepositoryTest, ALaterCountAtTheSourceLimitsWhatMayLeaveBeforeIt) {
    rawStock(VoucherType::purchase, day(1), widget, mainStore, 10);
    const auto count = db().physicalStockCounts().insert(PhysicalStockCountsCompanion::insert("PS-1", day(9), mainStore, owner));
    db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(count, widget, 3));
    EXPECT_EQ(outcome(4, day(5)), "short: Only 3 available at this location, cannot transfer 4");
    EXPECT_EQ(outcome(3, day(5)), "ok");
    // A same-day receipt counts before the issue, so stock arriving today can move on today.
    rawStock(VoucherType::purchase, day(20, 18), widget, branch, 5);
    // The 8 are the 3 moved above plus the 5 received on day 20. The receipt has a later time than
    // the transfer, yet counts because the date is the same.
    EXPECT_EQ(outcome(8, day(20, 9), branch, mainStore), "ok");
}

// Both threads try to move all 5 units. If each could read the stock before the other had written,
// both would succeed and the sum would be 2; which one wins is left open.
TEST_F(StockTransferRepositoryTest, TwoConnectionsCannotBothMoveTheLastUnits) {
    rawStock(VoucherType::purchase, day(1), widget, mainStore, 5);
    // A second connection to the same file, as a second window would hold.
    auto other = AppDatabase::forFile(company().folders(), QFileInfo(company().filePath()).completeBaseName());
    AccessGuard otherGuard(*other, [this] { return signedIn; });
    StockTransferRepository otherTransfers(*other, otherGuard);
    const auto run = [](const StockTransferRepository& repository, std::int64_t operatorId, std::int64_t item, std::int64_t from,
                        std::int64_t to) {
        try {
            repository.transfer(from, operatorId, 5, item, to, BooksFixture::day(3), QStringLiteral("TRF-1"));
            return 1;
        } catch (const InsufficientStockAtLocationException&) {
            return 0;
        }
    };
    // std::async copies its arguments, so the repositories are passed by std::cref to keep each
    // thread on its own existing connection.
    auto first = std::async(std::launch::async, run, std::cref(transfers), accountant, widget, mainStore, branch);
    auto second = std::async(std::launch::async, run, std::cref(otherTransfers), accountant, widget, mainStore, branch);
    // get() waits for each thread and rethrows whatever run did not catch, so an error other than
    // lack of stock fails the test. Both have ended before the second connection is closed.
    EXPECT_EQ(first.get() + second.get(), 1);
    other->close();
    EXPECT_EQ(count("stock_transfers"), 1);
    EXPECT_EQ(at(mainStore), 0);
}

}  // namespace
