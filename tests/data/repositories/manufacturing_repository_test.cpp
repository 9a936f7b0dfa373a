/*
 * Tests bills of materials and production runs: how a bill scales and is replaced, which runs are
 * refused and in what order, and what a recorded run leaves in the audit log, the outbox and the
 * cached quantities. Stock comes from a shared fixture whose vouchers and counts set the figures,
 * and a run may take only what its location can spare from its date onward. The last test compares
 * the valuation, the replay by location and the cached quantity after counts and a run. Expected
 * numbers follow from the opening stock, so changing that stock changes them throughout.
 */
#include "data/repositories/manufacturing_repository.h"

#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/inventory/valuation_engine.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/physical_stock_repository.h"
#include "data/repositories/stock_writers_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Lines = std::vector<BomLine>;

// Flour (FIFO) opens with 10 at Main at 5 each, sugar (FIFO) with 20 at Main at 2 each and 6 at
// Branch bought on day 1 at 3; cake and icing start empty.
class ManufacturingRepositoryTest : public ::testing::Test {
protected:
    // The third argument is the value of the whole opening stock, not a rate: 50 for 10 flour is 5
    // each, and 40 for 20 sugar is 2 each. With the purchase, sugar stands at 26 in all, worth 40
    // + 18 = 58.
    ManufacturingRepositoryTest() {
        flour = f.item(CostingMethod::fifo, 10, 50, f.godownA);
        sugar = f.item(CostingMethod::fifo, 20, 40, f.godownA);
        cake = f.item(CostingMethod::fifo);
        icing = f.item(CostingMethod::weightedAverage);
        f.voucher(VoucherType::purchase, f.day(1), {{sugar, 6, 3, f.godownB}});
    }

    // A finished item of 0 stands for cake, because a default argument can't name a member of the
    // object. The time of day, the blank narration and the missing additional cost are deliberate
    // input: a recorded run stores the date alone, no narration and a cost of 0.
    NewProductionRun run(const QString& number, std::vector<RunComponentInput> components, std::int64_t quantity = 1,
                         std::int64_t finished = 0) {
        return NewProductionRun{.runNumber = number,
                                .runDate = f.day(3, 14),
                                .finishedItemId = finished ? finished : cake,
                                .quantityMinor = quantity,
                                .finishedGodownId = f.godownA,
                                .components = std::move(components),
                                .additionalCostMinor = std::nullopt,
                                .narration = QStringLiteral("  "),
                                .operatorId = f.owner};
    }

    // Returns the reason so that a test can compare it in one line. The value after the failure
    // only satisfies the return type; by then the test has already failed. Other exceptions pass
    // through.
    static ManufacturingRefusal refusalOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const ManufacturingRefusedException& e) {
            return e.reason();
        }
        ADD_FAILURE() << "not refused";
        return ManufacturingRefusal::noComponents;
    }

    // Has to come before the repository, which is built from its database and guard.
    StockWritersFixture f;
    ManufacturingRepository manufacturing{f.db(), f.guard, [this] { return f.now; }};
    std::int64_t flour = 0, sugar = 0, cake = 0, icing = 0;
};

TEST(BomScaling, ScalesEachLineHalfUpAndNeverToNothing) {
    struct Case {
        std::int64_t batch, line, quantity, expected;
    };
    // Each result is line × quantity ÷ batch, rounded half up and never below 1. So 3 × 4 ÷ 10 =
    // 1.2 gives 1, 7 × 6 ÷ 4 = 10.5 gives 11, and 1 × 1 ÷ 10 = 0.1 is raised to 1.
    for (const Case c : {Case{10, 3, 4, 1}, Case{10, 5, 1, 1}, Case{10, 1, 1, 1}, Case{4, 7, 6, 11}, Case{2, 3, 1, 2},
                         Case{10, 3, 10, 3}, Case{3, 2, 7, 5}, Case{1, 4, 250, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.line << " per " << c.batch << " for " << c.quantity);
        // The second line is small enough to round to 0 in several cases. It must stay in the
        // list, in its place, with at least 1.
        const Bom bom{c.batch, {{7, c.line}, {9, 1}}};
        const Lines scaled = bom.scaledTo(c.quantity);
        ASSERT_EQ(scaled.size(), 2u);
        EXPECT_EQ(scaled[0], (BomLine{7, c.expected}));
        EXPECT_EQ(scaled[1].componentItemId, 9);
        EXPECT_GE(scaled[1].quantityMinor, 1);
    }
}

TEST_F(ManufacturingRepositoryTest, SavesMergedLinesAndReplacesThemInPlace) {
    EXPECT_FALSE(manufacturing.bomFor(cake).has_value());
    // Flour is listed twice, and the two lines become one of 2 + 3 = 5 at the place where flour
    // first appeared.
    manufacturing.saveBom(cake, 10, {{flour, 2}, {sugar, 1}, {flour, 3}}, f.owner);
    EXPECT_EQ(manufacturing.bomFor(cake), (Bom{10, {{flour, 5}, {sugar, 1}}}));
    // Kept so that the check after the second save can show that the same bill was updated and not
    // a new one created.
    const std::int64_t bomId = f.db().billsOfMaterials().selectSingle(QStringLiteral("WHERE finished_item_id = ?"), {cake}).id;
    AuditComplianceLogData audit = f.lastAudit();
    EXPECT_EQ(audit.action, QStringLiteral("create"));
    EXPECT_EQ(audit.entityType, QStringLiteral("bill_of_materials"));
    EXPECT_EQ(audit.entityId, bomId);
    EXPECT_FALSE(audit.changeDetailJson.has_value());

    manufacturing.saveBom(cake, 4, {{sugar, 7}}, f.owner);
    EXPECT_EQ(manufacturing.bomFor(cake), (Bom{4, {{sugar, 7}}}));
    // One bill and one component row remain, so the earlier flour and sugar lines must be gone and
    // not merely outnumbered.
    EXPECT_EQ(f.rowCount("bills_of_materials"), 1);
    EXPECT_EQ(f.rowCount("bom_components"), 1);
    audit = f.lastAudit();
    EXPECT_EQ(audit.action, QStringLiteral("update"));
    EXPECT_EQ(audit.entityId, bomId);
    // Components are an object keyed by item id, with quantities as strings. The top-level keys
    // are sorted here, while the "before" part below keeps its own order.
    EXPECT_EQ(audit.canonicalSnapshotJson,
              QStringLiteral(R"({"batchQuantityMinor":"4","components":{"%1":"7"},"finishedItemId":%2})").arg(sugar).arg(cake));
    EXPECT_EQ(audit.changeDetailJson,
              std::optional<QString>(QStringLiteral(R"({"before":{"finishedItemId":%1,"batchQuantityMinor":"10","components":{"%2":"5","%3":"1"}}})")
                                         .arg(cake)
                                         .arg(flour)
                                         .arg(sugar)));
    // Bills of materials are not sent through the outbox and move no stock.
    EXPECT_EQ(f.rowCount("delta_sync_queue"), 0);
}

TEST_F(ManufacturingRepositoryTest, RefusesAnItemInItsOwnCost) {
    manufacturing.saveBom(cake, 1, {{flour, 1}}, f.owner);
    manufacturing.saveBom(flour, 1, {{sugar, 1}}, f.owner);
    // Sugar would contain cake, which contains flour, which contains sugar.
    EXPECT_EQ(refusalOf([&] { manufacturing.saveBom(sugar, 1, {{icing, 1}, {cake, 2}}, f.owner); }), ManufacturingRefusal::loop);
    // The short form of the loop: cake already contains flour, so flour can't contain cake.
    EXPECT_EQ(refusalOf([&] { manufacturing.saveBom(flour, 1, {{cake, 1}}, f.owner); }), ManufacturingRefusal::loop);
    // The first failing component decides.
    EXPECT_EQ(refusalOf([&] { manufacturing.saveBom(icing, 1, {{icing, 1}, {cake, 1}}, f.owner); }),
              ManufacturingRefusal::componentIsFinishedItem);
    // Cake comes first and already leads back to sugar through flour, so the answer is a loop.
    // Sugar as its own component, the second line, is never the reason given.
    EXPECT_EQ(refusalOf([&] { manufacturing.saveBom(sugar, 1, {{cake, 1}, {sugar, 1}}, f.owner); }), ManufacturingRefusal::loop);
    // Replacing a bill with its own earlier components is no loop.
    manufacturing.saveBom(cake, 2, {{flour, 1}, {sugar, 1}}, f.owner);

    // A recorded run keeps the link after the bill of materials drops it.
    manufacturing.recordRun(run(QStringLiteral("MFG-1"), {{flour, f.godownA, 1}}));
    // After these two saves no bill links cake and flour any more. Only run MFG-1, which made cake
    // from flour, still does, and that must be enough to refuse the reverse.
    manufacturing.saveBom(cake, 1, {{sugar, 1}}, f.owner);
    manufacturing.saveBom(flour, 1, {{icing, 1}}, f.owner);
    EXPECT_EQ(refusalOf([&] { manufacturing.saveBom(flour, 1, {{cake, 1}}, f.owner); }), ManufacturingRefusal::loop);
    // The same rule holds for a run. MFG-1 left one cake at Main, so a shortage can't be the cause
    // here.
    EXPECT_EQ(refusalOf([&] { manufacturing.recordRun(run(QStringLiteral("MFG-2"), {{cake, f.godownA, 1}}, 1, flour)); }),
              ManufacturingRefusal::loop);
    EXPECT_EQ(refusalOf([&] { manufacturing.recordRun(run(QStringLiteral("MFG-2"), {{cake, f.godownA, 1}})); }),
              ManufacturingRefusal::componentIsFinishedItem);
    // The refused saves must leave the last accepted bill as it was.
    EXPECT_EQ(manufacturing.bomFor(flour), (Bom{1, {{icing, 1}}}));
}

TEST_F(ManufacturingRepositoryTest, RefusalsComeInTheirOrderAndWriteNothing) {
    // Puts MFG-1 in use for the duplicate case below and leaves 9 flour at Main.
    manufacturing.recordRun(run(QStringLiteral("MFG-1"), {{flour, f.godownA, 1}}));
    const std::int64_t audits = f.rowCount("audit_compliance_log");
    const std::int64_t outbox = f.rowCount("delta_sync_queue");
    struct Case {
        const char* what;
        NewProductionRun input;
        ManufacturingRefusal expected;
    };
    NewProductionRun negativeCost = run(QStringLiteral("MFG-2"), {{flour, f.godownA, 1}});
    negativeCost.additionalCostMinor = BigInt(-1);
    // Several inputs break two rules at once to fix the order of the checks. The first has neither
    // a number nor components and must report the number; the reused "MFG-1 " also lists cake as
    // its own component and must report the duplicate, which shows that the number is trimmed
    // before it is compared.
    const std::vector<Case> cases = {
        {"blank number, no components", run(QStringLiteral(""), {}), ManufacturingRefusal::blankNumber},
        {"a number of spaces", run(QStringLiteral("   "), {{flour, f.godownA, 1}}), ManufacturingRefusal::blankNumber},
        {"no components", run(QStringLiteral("MFG-2"), {}), ManufacturingRefusal::noComponents},
        {"nothing made", run(QStringLiteral("MFG-2"), {{flour, f.godownA, 1}}, 0), ManufacturingRefusal::nonPositiveQuantity},
        {"a component of 0", run(QStringLiteral("MFG-2"), {{flour, f.godownA, 1}, {sugar, f.godownA, 0}}),
         ManufacturingRefusal::nonPositiveQuantity},
        {"a negative additional cost", negativeCost, ManufacturingRefusal::negativeAdditionalCost},
        {"a used number typed with a trailing space", run(QStringLiteral("MFG-1 "), {{cake, f.godownA, 1}}),
         ManufacturingRefusal::duplicateNumber},
        {"the finished item as a component", run(QStringLiteral("MFG-2"), {{cake, f.godownA, 1}}),
         ManufacturingRefusal::componentIsFinishedItem},
        {"a short component", run(QStringLiteral("MFG-2"), {{flour, f.godownA, 100}}), ManufacturingRefusal::componentShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf([&] { manufacturing.recordRun(c.input); }), c.expected);
    }
    // The role is checked before anything else, and comes from the guard.
    for (const auto& [signedIn, acting] : {std::pair{f.viewer, f.viewer}, std::pair{f.inactive, f.inactive}, std::pair{f.owner, f.viewer}}) {
        f.signedIn = signedIn;
        // This run has a blank number and no components, so any check made before the permission
        // would show up as a different exception.
        NewProductionRun blank = run(QString(), {});
        blank.operatorId = acting;
        try {
            manufacturing.recordRun(blank);
            ADD_FAILURE() << "not refused";
        } catch (const PermissionDeniedException& e) {
            EXPECT_EQ(e.action(), GuardedAction::recordProduction);
            // An inactive operator is reported as a viewer too. In the third pair the owner is
            // signed in, but the named viewer decides.
            EXPECT_EQ(e.role(), OperatorRole::viewer);
        }
        EXPECT_THROW(manufacturing.saveBom(cake, 1, {}, acting), PermissionDeniedException);
    }
    // The single run and its single component are those of MFG-1, so none of the refused calls
    // left a row.
    EXPECT_EQ(f.rowCount("production_runs"), 1);
    EXPECT_EQ(f.rowCount("production_run_components"), 1);
    EXPECT_EQ(f.rowCount("audit_compliance_log"), audits);
    EXPECT_EQ(f.rowCount("delta_sync_queue"), outbox);
}

TEST_F(ManufacturingRepositoryTest, AShortRunNamesEveryItemAndLocationWithTheWholeNeed) {
    // 8 of the sugar at Main leave on day 6: a run on day 3 may take only 12 of its 20.
    f.voucher(VoucherType::sales, f.day(6), {{sugar, -8, 10, f.godownA}});
    try {
        // Needs are added up per item and location before they are compared: flour at Main 6 + 5 =
        // 11 against 10, sugar at Main 7 + 6 = 13 against 12. Sugar at Branch is counted apart
        // from Main and fits exactly.
        manufacturing.recordRun(run(QStringLiteral("MFG-1"), {{flour, f.godownA, 6},
                                                              {sugar, f.godownA, 7},
                                                              {flour, f.godownA, 5},
                                                              {sugar, f.godownB, 6},
                                                              {sugar, f.godownA, 6},
                                                              {icing, f.godownB, 1}}));
        // Ends the test at once, because a run that went through would use up the stock on which
        // the later figures rest.
        FAIL() << "not refused";
    } catch (const ManufacturingRefusedException& e) {
        EXPECT_EQ(e.reason(), ManufacturingRefusal::componentShort);
        EXPECT_EQ(std::string(e.what()), "The manufacturing entry was refused: componentShort");
        // Each line alone fits; together they do not. Branch holds the 6 it is asked for.
        EXPECT_EQ(e.shortfalls(), (std::vector<ComponentShortfall>{{flour, f.godownA, 11, 10}, {sugar, f.godownA, 13, 12}, {icing, f.godownB, 1, 0}}));
    }
    // A run after the sale sees what is left there; the exact quantity available succeeds.
    NewProductionRun later = run(QStringLiteral("MFG-1"), {{sugar, f.godownA, 13}});
    // After the sale on day 6 Main holds 20 - 8 = 12 sugar, so 13 is one too many.
    later.runDate = f.day(7);
    try {
        manufacturing.recordRun(later);
        FAIL() << "not refused";
    } catch (const ManufacturingRefusedException& e) {
        EXPECT_EQ(e.shortfalls(), (std::vector<ComponentShortfall>{{sugar, f.godownA, 13, 12}}));
    }
    later.components = {{sugar, f.godownA, 12}};
    // Back on day 3, taking all 12 leaves 8 that day and exactly 0 once the sale goes out. The
    // number MFG-1 is still free because the refused runs stored nothing.
    later.runDate = f.day(3);
    manufacturing.recordRun(later);
    // A component held only as opening stock at no location has none anywhere.
    const std::int64_t unplaced = f.item(CostingMethod::fifo, 50, 50);
    try {
        manufacturing.recordRun(run(QStringLiteral("MFG-2"), {{unplaced, f.godownA, 1}}));
        FAIL() << "not refused";
    } catch (const ManufacturingRefusedException& e) {
        EXPECT_EQ(e.shortfalls(), (std::vector<ComponentShortfall>{{unplaced, f.godownA, 1, 0}}));
    }
    // Main's sugar is now 0 from day 6 on.
    EXPECT_EQ(refusalOf([&] { manufacturing.recordRun(run(QStringLiteral("MFG-3"), {{sugar, f.godownA, 1}})); }),
              ManufacturingRefusal::componentShort);
}

TEST_F(ManufacturingRepositoryTest, RecordsARunWithItsAuditOutboxAndCachedQuantities) {
    // The spaces around the number are there to be trimmed. Flour is listed twice and, unlike in a
    // bill, stays as separate lines, so 3 component rows are stored.
    NewProductionRun input = run(QStringLiteral(" MFG-7 "), {{flour, f.godownA, 4}, {sugar, f.godownB, 6}, {flour, f.godownA, 2}}, 3);
    const std::int64_t id = manufacturing.recordRun(input);
    const ProductionRun stored = f.db().productionRuns().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(stored.runNumber, QStringLiteral("MFG-7"));
    // The input was dated 14 hours into the day; only the day is kept, as the midnight in the
    // payload below also shows.
    EXPECT_EQ(stored.runDate, f.day(3));
    EXPECT_EQ(stored.additionalCostMinor, 0);
    EXPECT_FALSE(stored.narration.has_value());
    EXPECT_EQ(f.rowCount("production_run_components"), 3);

    // Holds everything that follows the id in the outbox payload, so the id can be put in front of
    // it. The components keep the order in which they were typed.
    const QString body = QStringLiteral(R"("runNumber":"MFG-7","runDate":"2025-01-04T00:00:00.000","finishedItemId":%1,)"
                                        R"("quantityMinor":"3","finishedGodownId":%2,"additionalCostMinor":"0","components":[)"
                                        R"({"stockItemId":%3,"godownId":%2,"quantityMinor":"4"},)"
                                        R"({"stockItemId":%4,"godownId":%5,"quantityMinor":"6"},)"
                                        R"({"stockItemId":%3,"godownId":%2,"quantityMinor":"2"}]})")
                             .arg(cake)
                             .arg(f.godownA)
                             .arg(flour)
                             .arg(sugar)
                             .arg(f.godownB);
    const AuditComplianceLogData audit = f.lastAudit();
    EXPECT_EQ(audit.action, QStringLiteral("produce"));
    EXPECT_EQ(audit.entityType, QStringLiteral("production_run"));
    EXPECT_EQ(audit.entityId, id);
    // The stored snapshot has its top-level keys sorted.
    EXPECT_TRUE(audit.canonicalSnapshotJson.startsWith(QStringLiteral(R"({"additionalCostMinor":"0","components":[)")));
    const DeltaSyncQueueData outbox = f.lastOutbox();
    EXPECT_EQ(outbox.entityTable, QStringLiteral("production_runs"));
    EXPECT_EQ(outbox.entitySyncUuid, stored.syncUuid);
    EXPECT_EQ(outbox.payloadJson, QStringLiteral(R"({"id":%1,)").arg(id) + body);

    // 3 cakes were made, flour falls to 10 - 4 - 2 = 4, and sugar to 26 - 6 = 20 over both
    // locations.
    EXPECT_EQ(f.row(cake).currentQtyMinor, 3);
    EXPECT_EQ(f.row(flour).currentQtyMinor, 4);
    EXPECT_EQ(f.row(sugar).currentQtyMinor, 20);

    NewProductionRun second = run(QStringLiteral("MFG-8"), {{sugar, f.godownA, 2}});
    // Dated earlier on the same day than MFG-7, yet it must be listed first. As the hour is
    // dropped the two dates are equal, and the run recorded later wins.
    second.runDate = f.day(3, 1);
    second.additionalCostMinor = BigInt(7);
    const std::int64_t secondId = manufacturing.recordRun(second);
    NewProductionRun earlier = run(QStringLiteral("MFG-9"), {{sugar, f.godownA, 1}});
    // Recorded last but dated a day earlier, so it must come last: the date goes before the order
    // of recording.
    earlier.runDate = f.day(2);
    const std::int64_t earlierId = manufacturing.recordRun(earlier);
    std::vector<std::int64_t> order;
    for (const ProductionRunSummary& summary : manufacturing.runs()) order.push_back(summary.run.id);
    EXPECT_EQ(order, (std::vector<std::int64_t>{secondId, id, earlierId}));
}

// After counts and runs written through the repositories, the valuation, the location replay and
// the cached quantity tell one story.
TEST_F(ManufacturingRepositoryTest, ValuationAfterCountsAndRunsAgreesWithTheReplays) {
    PhysicalStockRepository counts(f.db(), f.guard, [this] { return f.now; });
    // Main's flour is found to be 8 on day 2 (2 lost at 5), then 6 go into 2 cakes on day 3
    // with 10 of sugar from Main and 4 of labour.
    counts.recordCount(f.day(2), QStringLiteral("PS-1"), {{flour, 8}}, f.godownA, {}, f.owner);
    // Takes 6 of the 8 flour that the count left, so the count must already be in the books when
    // the run is recorded.
    NewProductionRun bake = run(QStringLiteral("MFG-1"), {{flour, f.godownA, 6}, {sugar, f.godownA, 10}}, 2);
    bake.additionalCostMinor = BigInt(4);
    manufacturing.recordRun(bake);
    // Later a count at Main finds 3 cakes: one more than the books.
    counts.recordCount(f.day(4), QStringLiteral("PS-2"), {{cake, 3}}, f.godownA, {}, f.owner);

    const std::vector<StockItem> items = f.rows({flour, sugar, cake, icing});
    const auto valued = InventoryValuationEngine::valuateAll(f.db(), items);
    const auto located = LocationStockEngine::replayAll(f.db());
    const auto onHand = StockQuantityCache::onHand(f.db(), {flour, sugar, cake, icing});
    for (const StockItem& item : items) {
        SCOPED_TRACE(item.name.toStdString());
        const BigInt closing = valued.at(item.id).first.closingQuantityMinor;
        EXPECT_EQ(closing, onHand.at(item.id));
        EXPECT_EQ(closing, item.currentQtyMinor);
        // Icing never moves and has no location, so the replay may hold no entry for it, and at()
        // would throw.
        if (located.count(item.id)) {
            EXPECT_EQ(closing, located.at(item.id).totalMinor());
        }
    }
    // 8 counted less 6 used leaves 2 at 5 each, worth 10. The 2 found missing are valued apart, as
    // a loss of 10.
    EXPECT_EQ(valued.at(flour).first, (StockValuation{2, 10}));
    EXPECT_EQ(valued.at(flour).second.countLossValueMinor, 10);
    // The run uses 10 of the opening sugar at 2, leaving 10 × 2 + 6 × 3 = 38 for 16. Taking from
    // the dearer Branch purchase would give a lower value.
    EXPECT_EQ(valued.at(sugar).first, (StockValuation{16, 38}));
    // Two cakes cost 6 × 5 + 10 × 2 + 4 = 54; the third, found by the count, comes in at the last rate 27.
    EXPECT_EQ(valued.at(cake).first, (StockValuation{3, 81}));
    EXPECT_EQ(valued.at(cake).second.countGainValueMinor, 27);
    // The 4 of labour went into the value of the cakes, so it is reported as absorbed cost.
    EXPECT_EQ(InventoryValuationEngine::totalCostsMinor(f.db()).absorbedMinor, 4);
}

}  // namespace
