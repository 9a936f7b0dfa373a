/*
 * Exercises the recording of physical stock counts and what follows from them: stored lines, audit
 * and sync rows, the cached on-hand quantity, valuation, book quantities by day, and history. The
 * fixture sets up opening stock, a purchase and a sale, so the book figures a count is compared
 * with are known in advance. A test records a count, usually through the short helper, and reads
 * the effects back from the tables, the repository and the valuation engine. Signed-in operator
 * and time come from the shared fixture object, which the guard and the repository read.
 */
#include "data/repositories/physical_stock_repository.h"

#include "data/inventory/location_stock_engine.h"
#include "data/inventory/valuation_engine.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/stock_writers_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Counted = PhysicalStockRepository::CountedQuantities;

// Item 1 (FIFO) opens with 10 at Main at 100 each; 3 are sold from Main on day 2. Item 2 has 5
// bought into Main on day 1 at 40. Item 3 opens with 4 held at no location.
class PhysicalStockRepositoryTest : public ::testing::Test {
protected:
    // After this, godownA holds 10 - 3 = 7 of item 1, 5 of item 2 and none of item 3, whose
    // opening stock was given no location. The tests below take these as the book quantities.
    // Sales are entered with a negative quantity.
    PhysicalStockRepositoryTest() {
        item1 = f.item(CostingMethod::fifo, 10, 1000, f.godownA);
        item2 = f.item(CostingMethod::fifo);
        item3 = f.item(CostingMethod::fifo, 4, 80);
        f.voucher(VoucherType::purchase, f.day(1), {{item2, 5, 40, f.godownA}});
        f.voucher(VoucherType::sales, f.day(2), {{item1, -3, 150, f.godownA}});
    }

    // Shortens recordCount for tests that do not look at every argument. A godown of 0 stands for
    // godownA, a missing operator for the owner, and the narration is blanks only. The order
    // differs from recordCount, which takes the date first.
    std::int64_t record(const QString& number, const Counted& counted, const QDateTime& date, std::int64_t godown = 0,
                        std::optional<std::int64_t> operatorId = std::nullopt) {
        return counts.recordCount(date, number, counted, godown ? godown : f.godownA, QStringLiteral("  "),
                                  operatorId.value_or(f.owner));
    }

    // Declared before counts, which is built from its database and guard.
    StockWritersFixture f;
    PhysicalStockRepository counts{f.db(), f.guard, [this] { return f.now; }};
    std::int64_t item1 = 0, item2 = 0, item3 = 0;
};

TEST_F(PhysicalStockRepositoryTest, RecordsWhatWasCountedWithTheDifferencesItReplaced) {
    // Item 1 is counted 3 short and item 2 exactly right, so one call covers both a difference and
    // an agreement. The blanks around the number and the narration are there to be trimmed.
    const std::int64_t id =
        counts.recordCount(f.day(5, 15), QStringLiteral("  PS-1 "), {{item1, 4}, {item2, 5}}, f.godownA, QStringLiteral(" shelf check "), f.owner);

    const PhysicalStockCount stored = *f.db().physicalStockCounts().selectOne(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(stored.countNumber, QStringLiteral("PS-1"));
    // The count was recorded at a later time of that day, but only the day is kept.
    EXPECT_EQ(stored.countDate, f.day(5));
    EXPECT_EQ(stored.narration, std::optional<QString>(QStringLiteral("shelf check")));
    EXPECT_EQ(stored.operatorId, f.owner);
    EXPECT_EQ(f.rowCount("physical_stock_count_lines"), 2);

    // The audit row keeps each line's book and counted figures, also where they agree.
    const AuditComplianceLogData audit = f.lastAudit();
    EXPECT_EQ(audit.action, QStringLiteral("count"));
    EXPECT_EQ(audit.entityType, QStringLiteral("physical_stock_count"));
    EXPECT_EQ(audit.entityId, id);
    // Book 7 against counted 4 for item 1, 5 against 5 for item 2. Quantities are written as
    // strings, ids as numbers, and the text must match exactly.
    EXPECT_EQ(audit.canonicalSnapshotJson,
              QStringLiteral(R"({"countDate":"2025-01-06T00:00:00.000","countNumber":"PS-1","godownId":%1,"lines":[)"
                             R"({"stockItemId":%2,"bookQuantityMinor":"7","countedQuantityMinor":"4"},)"
                             R"({"stockItemId":%3,"bookQuantityMinor":"5","countedQuantityMinor":"5"}]})")
                  .arg(f.godownA)
                  .arg(item1)
                  .arg(item2));
    const DeltaSyncQueueData outbox = f.lastOutbox();
    EXPECT_EQ(outbox.entityTable, QStringLiteral("physical_stock_counts"));
    EXPECT_EQ(outbox.entitySyncUuid, stored.syncUuid);
    EXPECT_EQ(outbox.operation, QStringLiteral("insert"));
    // The queued row carries only the counted quantities, keyed by item id; the book figures stay
    // in the audit row.
    EXPECT_EQ(outbox.payloadJson, QStringLiteral(R"({"id":%1,"countNumber":"PS-1","countDate":"2025-01-06T00:00:00.000",)"
                                                 R"("godownId":%2,"lines":{"%3":"4","%4":"5"}})")
                                      .arg(id)
                                      .arg(f.godownA)
                                      .arg(item1)
                                      .arg(item2));
    // The cached on-hand quantity follows the count in the same write.
    EXPECT_EQ(f.row(item1).currentQtyMinor, 4);

    const std::vector<PhysicalStockCountSummary> history = counts.counts();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].count, stored);
    ASSERT_EQ(history[0].differences.size(), 2u);
    // The difference is counted minus book, 4 - 7 = -3, so a shortage is negative.
    EXPECT_EQ(history[0].differences[0].differenceMinor(), -3);
    EXPECT_EQ(history[0].differences[1].differenceMinor(), 0);

    // The loss of 3 is valued at the FIFO cost of what was left, and the equal count moves nothing.
    const auto [valuation, costs] = InventoryValuationEngine::valuate(f.db(), f.row(item1));
    // Of the 10 opened at 100 each, 3 were sold and 3 are missing, which leaves 4 worth 400 and a
    // loss of 300. The sale price of 150 plays no part.
    EXPECT_EQ(valuation.closingQuantityMinor, 4);
    EXPECT_EQ(valuation.closingValueMinor, 400);
    EXPECT_EQ(costs.countLossValueMinor, 300);
    EXPECT_EQ(InventoryValuationEngine::valuate(f.db(), f.row(item2)).second.countLossValueMinor, 0);
}

// Each refused call must leave counts, lines, audit log and sync queue as they were. PS-1 is
// recorded first so that there is a number to collide with, and the row counts are taken after it.
TEST_F(PhysicalStockRepositoryTest, RefusesBeforeWritingAnything) {
    record(QStringLiteral("PS-1"), {{item1, 7}}, f.day(5));
    const std::int64_t audits = f.rowCount("audit_compliance_log");
    const std::int64_t outbox = f.rowCount("delta_sync_queue");

    struct Case {
        const char* what;
        std::function<void()> call;
        // The reason expected from PhysicalStockCountRefusedException; no value means
        // PermissionDeniedException is expected instead.
        std::optional<PhysicalStockCountRefusal> refusal;
    };
    // Builds a call that switches the signed-in operator and then records as the acting one. The
    // inner lambda copies both ids, because the parameters are gone by the time it runs.
    const auto recordAs = [this](std::optional<std::int64_t> signedIn, std::int64_t acting) {
        return [this, signedIn, acting] {
            f.signedIn = signedIn;
            record(QStringLiteral("PS-2"), {{item1, 1}}, f.day(6), 0, acting);
        };
    };
    // The first case breaks two rules and expects blankNumber, so the number is checked before the
    // lines. In the negative case item 1 is counted as 0, which is allowed; the -1 of item 2 is
    // what refuses the count.
    const std::vector<Case> cases = {
        {"a blank number with no line", [this] { record(QStringLiteral("   "), {}, f.day(6)); }, PhysicalStockCountRefusal::blankNumber},
        {"no line", [this] { record(QStringLiteral("PS-2"), {}, f.day(6)); }, PhysicalStockCountRefusal::noLines},
        {"a negative quantity", [this] { record(QStringLiteral("PS-2"), {{item1, 0}, {item2, -1}}, f.day(6)); },
         PhysicalStockCountRefusal::negativeQuantity},
        {"a number used with blanks around it", [this] { record(QStringLiteral(" PS-1 "), {{item1, 1}}, f.day(6)); },
         PhysicalStockCountRefusal::duplicateNumber},
        {"a viewer", recordAs(f.viewer, f.viewer), std::nullopt},
        {"a deactivated operator", recordAs(f.inactive, f.inactive), std::nullopt},
        {"an operator who is not the one signed in", recordAs(f.owner, f.viewer + 100), std::nullopt},
        {"nobody signed in", recordAs(std::nullopt, f.owner), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases may leave another operator signed in, or nobody, so the owner is put back before
        // each one.
        f.signedIn = f.owner;
        try {
            c.call();
            ADD_FAILURE() << "not refused";
        } catch (const PhysicalStockCountRefusedException& e) {
            ASSERT_TRUE(c.refusal.has_value()) << e.what();
            EXPECT_EQ(e.reason(), *c.refusal);
        } catch (const PermissionDeniedException& e) {
            EXPECT_FALSE(c.refusal.has_value());
            EXPECT_EQ(e.action(), GuardedAction::recordStockCounts);
            // All four permission cases report viewer: a real viewer, an inactive operator, an
            // acting id that does not match, and nobody signed in.
            EXPECT_EQ(e.role(), OperatorRole::viewer);
        }
    }
    // The last case left nobody signed in. Without this the next two calls would be refused for
    // permission and never reach the unknown location and item.
    f.signedIn = f.owner;
    EXPECT_THROW(record(QStringLiteral("PS-2"), {{item1, 1}}, f.day(6), f.godownB + 50), std::invalid_argument);
    // One unknown item refuses the whole count, including the valid line before it.
    EXPECT_THROW(record(QStringLiteral("PS-2"), {{item1, 1}, {item1 + 50, 1}}, f.day(6)), std::invalid_argument);

    EXPECT_EQ(f.rowCount("physical_stock_counts"), 1);
    EXPECT_EQ(f.rowCount("physical_stock_count_lines"), 1);
    EXPECT_EQ(f.rowCount("audit_compliance_log"), audits);
    EXPECT_EQ(f.rowCount("delta_sync_queue"), outbox);
}

TEST_F(PhysicalStockRepositoryTest, BookQuantitiesAreTheLocationsBalancesAtTheEndOfTheDay) {
    // Reduces the book lines to name and quantity so that a whole list can be compared at once.
    // The quantity is converted to a plain 64-bit integer for the comparison.
    const auto figures = [this](const QDate& date, std::int64_t godown) {
        std::vector<std::pair<QString, std::int64_t>> lines;
        for (const PhysicalStockBookLine& line : counts.bookQuantities(date, godown)) {
            lines.emplace_back(line.item.name, line.bookQuantityMinor.convert_to<std::int64_t>());
        }
        return lines;
    };
    using Lines = std::vector<std::pair<QString, std::int64_t>>;
    // Every item by name; opening stock at no location counts at none of them.
    EXPECT_EQ(figures(QDate(2025, 1, 2), f.godownA), (Lines{{"Item 1", 10}, {"Item 2", 5}, {"Item 3", 0}}));
    // January 3 is day(2), the day of the sale. Its 3 pieces are already taken off, so the figure
    // is the balance after that day's movements.
    EXPECT_EQ(figures(QDate(2025, 1, 3), f.godownA), (Lines{{"Item 1", 7}, {"Item 2", 5}, {"Item 3", 0}}));
    // Items the location never held are still listed, with 0.
    EXPECT_EQ(figures(QDate(2025, 1, 3), f.godownB), (Lines{{"Item 1", 0}, {"Item 2", 0}, {"Item 3", 0}}));

    // A count dated in the past compares with its own day; what is dated later applies on top.
    f.voucher(VoucherType::sales, f.day(8), {{item1, -2, 150, f.godownA}});
    // Recorded after the day 8 sale was entered but dated day 5, so the book figure has to be 7
    // and not 5.
    record(QStringLiteral("PS-1"), {{item1, 6}}, f.day(5));
    const auto history = counts.counts();
    ASSERT_EQ(history.at(0).differences.size(), 1u);
    EXPECT_EQ(history[0].differences[0].bookQuantityMinor, 7);
    EXPECT_EQ(figures(QDate(2025, 1, 6), f.godownA).front().second, 6);
    // The count sets the balance to 6 on its day, and the later sale of 2 brings it to 4.
    EXPECT_EQ(figures(QDate(2025, 1, 9), f.godownA).front().second, 4);
    EXPECT_EQ(f.row(item1).currentQtyMinor, 4);

    // A count of 0 empties the location.
    record(QStringLiteral("PS-2"), {{item2, 0}}, f.day(9));
    EXPECT_EQ(figures(QDate(2025, 1, 10), f.godownA)[1].second, 0);
    EXPECT_EQ(f.row(item2).currentQtyMinor, 0);
}

// Counts are ordered by day and, within one day, the one recorded later comes first.
TEST_F(PhysicalStockRepositoryTest, HistoryIsNewestFirst) {
    EXPECT_TRUE(counts.counts().empty());
    const std::int64_t yesterday = record(QStringLiteral("PS-1"), {{item1, 7}}, f.day(4));
    const std::int64_t today = record(QStringLiteral("PS-2"), {{item1, 7}}, f.day(5, 8));
    // Has an earlier time than PS-2 on the same day but is recorded after it. It is expected
    // first, so the time of day does not decide the order.
    const std::int64_t todayLater = record(QStringLiteral("PS-3"), {{item2, 2}}, f.day(5, 7));
    // Recorded last but dated earliest, which puts it at the end of the history.
    const std::int64_t older = record(QStringLiteral("PS-4"), {{item2, 5}}, f.day(3), f.godownB);
    std::vector<std::int64_t> ids;
    for (const PhysicalStockCountSummary& summary : counts.counts()) ids.push_back(summary.count.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{todayLater, today, yesterday, older}));
    // A count at a location that never held the item found 5 against 0.
    const auto last = counts.counts().back();
    ASSERT_EQ(last.differences.size(), 1u);
    EXPECT_EQ(last.differences[0].bookQuantityMinor, 0);
    EXPECT_EQ(last.differences[0].countedQuantityMinor, 5);
}

}  // namespace
