/*
 * Checks the upkeep of units, godowns and stock items: what each write stores, which audit row it
 * leaves and who may make it. The repository under test asks an access guard, and the guard asks
 * the fixture for the signed-in operator, so a test switches operators by assigning one field.
 * Results are read back through the database rather than through the repository, apart from the
 * reorder list. Further tests cover the references that block a deletion and a repository built
 * without a guard, which neither checks nor audits.
 */
#include "data/repositories/inventory_repository.h"

#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// The books come in as a base class, so the database exists before the members that take it. Among
// the members the order matters too: the repository holds a pointer to the guard, so the guard is
// declared first.
class InventoryRepositoryTest : public ::testing::Test, protected BooksFixture {
protected:
    // Runs after the member initialisers, which is early enough because the guard asks for the
    // operator through a callback and not at construction.
    InventoryRepositoryTest() { signedIn = accountant; }

    std::int64_t unit() { return db().units().selectOne(QStringLiteral("ORDER BY id"))->id; }
    StockItem item(std::int64_t id) { return db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }
    // One text per audit row in the order written, such as stock_item/rename#999, so that a test
    // can compare type, action, id and sequence at once.
    QStringList auditTrail() {
        QStringList trail;
        for (const auto& row : db().auditComplianceLog().select(QStringLiteral("ORDER BY id"))) {
            trail << row.entityType + u'/' + row.action + u'#' + QString::number(row.entityId);
        }
        return trail;
    }
    // The snapshot of the newest audit row. With no rows it is a null Json, which makes a
    // comparison fail instead of reading past the end.
    Json lastAudit() {
        const auto rows = db().customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log ORDER BY id DESC LIMIT 1"));
        return rows.empty() ? Json() : Json::parse(rows.front().at(0).text().toStdString());
    }

    std::optional<std::int64_t> signedIn;
    // The callback reads the field through this each time it is called, so assigning signedIn
    // takes effect on the next write without building a new guard.
    AccessGuard guard{db(), [this] { return signedIn; }};
    InventoryRepository inventory{db(), &guard};
};

TEST_F(InventoryRepositoryTest, CreatesTheThreeMastersWithTheirAuditRows) {
    const std::int64_t kg = inventory.createUnit(QStringLiteral("Kilograms"), QStringLiteral("Kg"));
    const std::int64_t store = inventory.createGodown(QStringLiteral("Cold store"), mainStore);
    EXPECT_EQ(db().godowns().selectSingle(QStringLiteral("WHERE id = ?"), {store}).parentGodownId, mainStore);
    // Ids appear in the snapshot as JSON numbers, while quantities and money further down appear
    // as strings. Comparing parsed JSON leaves the order of the keys out of it.
    EXPECT_EQ(lastAudit(), Json::parse(R"({"name":"Cold store","parentGodownId":)" + std::to_string(mainStore) + "}"));

    // Opening stock at a location: the cache starts at the opening quantity.
    const std::int64_t rice = inventory.createStockItem(CostingMethod::weightedAverage, true, QStringLiteral("Rice"), store, 40, 120000,
                                                        BigInt(10), kg);
    const StockItem riceRow = item(rice);
    EXPECT_EQ(riceRow.costingMethod, CostingMethod::weightedAverage);
    EXPECT_EQ(riceRow.openingQtyMinor, 40);
    EXPECT_EQ(riceRow.openingValueMinor, 120000);
    EXPECT_EQ(riceRow.currentQtyMinor, 40);
    EXPECT_EQ(riceRow.openingGodownId, store);
    EXPECT_TRUE(riceRow.maintainBatches);
    EXPECT_EQ(riceRow.reorderLevelMinor, BigInt(10));
    EXPECT_EQ(lastAudit(), Json::parse(R"({"name":"Rice","openingQtyMinor":"40","openingValueMinor":"120000","unitId":)" +
                                       std::to_string(kg) + "}"));

    // No opening quantity: no opening location, whatever was passed, and the value is kept as given.
    const std::int64_t salt = inventory.createStockItem(std::nullopt, false, QStringLiteral("Salt"), store, 0, 500, std::nullopt, kg);
    EXPECT_EQ(item(salt).openingGodownId, std::nullopt);
    EXPECT_EQ(item(salt).openingValueMinor, 500);
    EXPECT_EQ(item(salt).costingMethod, std::nullopt);
    // Rice was created with an opening quantity of 40 and still has no layer: creating an item
    // stores its opening stock on the item row only.
    EXPECT_EQ(db().stockOpeningLayers().select().size(), 0u);

    // Four writes give four rows, in call order and each with the id of the row it created.
    EXPECT_EQ(auditTrail(), QStringList({QStringLiteral("unit/create#%1").arg(kg), QStringLiteral("godown/create#%1").arg(store),
                                         QStringLiteral("stock_item/create#%1").arg(rice), QStringLiteral("stock_item/create#%1").arg(salt)}));
    EXPECT_EQ(count("delta_sync_queue"), 0);
}

TEST_F(InventoryRepositoryTest, AViewerAnInactiveOperatorAndAClosedYearChangeNothing) {
    // The role would allow the writes, so only the inactive flag can be the reason for refusing
    // this operator.
    const std::int64_t inactive = operatorWith("Former clerk", OperatorRole::accountant, false);
    // Each write is paired with the action its refusal must name. The lambdas run only in the loop
    // below, once for each of the three operators, which makes 21 attempts. A new guarded write of
    // the repository belongs in this table.
    const std::vector<std::pair<GuardedAction, std::function<void()>>> writes = {
        {GuardedAction::createStockItems, [&] { inventory.createStockItem(std::nullopt, false, QStringLiteral("X"), std::nullopt, 1, 1, std::nullopt, unit()); }},
        {GuardedAction::createLocations, [&] { inventory.createGodown(QStringLiteral("X"), std::nullopt); }},
        {GuardedAction::createUnits, [&] { inventory.createUnit(QStringLiteral("X"), QStringLiteral("x")); }},
        {GuardedAction::renameStockItems, [&] { inventory.renameStockItem(QStringLiteral("X"), widget); }},
        {GuardedAction::changeStockItems, [&] { inventory.setReorderLevel(BigInt(5), widget); }},
        {GuardedAction::changeStockItems, [&] { inventory.setMaintainBatches(true, widget); }},
        {GuardedAction::deleteStockItems, [&] { inventory.deleteStockItem(widget); }},
    };
    for (const std::optional<std::int64_t> who : {std::optional(viewer), std::optional(inactive), std::optional<std::int64_t>()}) {
        signedIn = who;
        for (const auto& [action, write] : writes) {
            try {
                write();
                ADD_FAILURE() << "allowed " << enumName(action).toStdString();
            } catch (const PermissionDeniedException& e) {
                EXPECT_EQ(e.action(), action);
                // An inactive accountant and nobody at all are both reported with the viewer role,
                // just like a real viewer.
                EXPECT_EQ(e.role(), OperatorRole::viewer);
            }
        }
    }
    EXPECT_EQ(item(widget).name, "Widget");
    EXPECT_EQ(item(widget).reorderLevelMinor, std::nullopt);
    // The counts are those of the fixture's own rows: two items, two godowns and one unit. The
    // empty audit log shows that a refused write leaves no trace there.
    EXPECT_EQ(count("stock_items"), 2);
    EXPECT_EQ(count("godowns"), 2);
    EXPECT_EQ(count("units"), 1);
    EXPECT_EQ(count("audit_compliance_log"), 0);
}

TEST_F(InventoryRepositoryTest, ChangesAnItemAndListsWhatIsAtOrBelowItsReorderLevel) {
    // No WHERE clause, so widget and gadget both hold 5, and the levels set below decide alone
    // which of them is listed. Writing straight to the table also keeps this step out of the audit
    // log.
    db().customStatement(QStringLiteral("UPDATE stock_items SET current_qty_minor = 5"));
    inventory.renameStockItem(QStringLiteral("Blue widget"), widget);
    inventory.setMaintainBatches(true, widget);
    EXPECT_EQ(item(widget).name, "Blue widget");
    EXPECT_TRUE(item(widget).maintainBatches);
    EXPECT_EQ(lastAudit(), Json::parse(R"({"maintainBatches":true})"));

    // Equal to the level is below it; an item without a level never is.
    inventory.setReorderLevel(BigInt(5), widget);
    EXPECT_EQ(lastAudit(), Json::parse(R"({"reorderLevelMinor":"5"})"));
    ASSERT_EQ(inventory.belowReorderLevel().size(), 1u);
    EXPECT_EQ(inventory.belowReorderLevel()[0].id, widget);
    // With 5 in stock a level of 4 takes the widget off the list, and a level of 6 puts the gadget
    // on it.
    inventory.setReorderLevel(BigInt(4), widget);
    inventory.setReorderLevel(BigInt(6), gadget);
    ASSERT_EQ(inventory.belowReorderLevel().size(), 1u);
    EXPECT_EQ(inventory.belowReorderLevel()[0].id, gadget);
    // An empty optional clears the level, and the audit row records that as an explicit null
    // rather than leaving the key out.
    inventory.setReorderLevel(std::nullopt, gadget);
    EXPECT_EQ(lastAudit(), Json::parse(R"({"reorderLevelMinor":null})"));
    EXPECT_EQ(item(gadget).reorderLevelMinor, std::nullopt);
    EXPECT_TRUE(inventory.belowReorderLevel().empty());

    // An id that matches nothing changes nothing but is audited.
    inventory.renameStockItem(QStringLiteral("Ghost"), 999);
    EXPECT_EQ(auditTrail().last(), "stock_item/rename#999");
    EXPECT_EQ(count("stock_items"), 2);
}

TEST_F(InventoryRepositoryTest, RefusesToDeleteAnItemAnythingRefersToAndDeletesItsOpeningLayersOtherwise) {
    // Each place that can name an item, one at a time.
    const std::int64_t unitId = unit();
    // The header that the order line below hangs on. It names no item itself, so it blocks
    // nothing.
    const std::int64_t draft = rawVoucher(VoucherType::salesOrder, QStringLiteral("SO-1"), day(3));
    // Each entry adds one reference to the given id and nothing else that names it. Where a bill
    // or run needs a second item, the gadget fills that place, so the refusal can only come from
    // the column being tested. A new table that refers to stock items needs an entry here.
    const std::vector<std::pair<const char*, std::function<void(std::int64_t)>>> references = {
        {"voucher stock line", [&](std::int64_t id) { rawStock(VoucherType::purchase, day(2), id, mainStore, 1); }},
        {"order line", [&](std::int64_t id) { db().referenceVoucherLines().insert(ReferenceVoucherLinesCompanion::insert(draft, id, 1)); }},
        {"transfer", [&](std::int64_t id) { db().stockTransfers().insert(StockTransfersCompanion::insert(id, mainStore, branch, 1, day(2), "T", owner)); }},
        {"count line", [&](std::int64_t id) {
             const auto count = db().physicalStockCounts().insert(PhysicalStockCountsCompanion::insert("PS-1", day(2), mainStore, owner));
             db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(count, id, 1));
         }},
        {"finished item of a bill", [&](std::int64_t id) { db().billsOfMaterials().insert(BillsOfMaterialsCompanion::insert(id, 1)); }},
        {"component of a bill", [&](std::int64_t id) {
             const auto bom = db().billsOfMaterials().insert(BillsOfMaterialsCompanion::insert(gadget, 1));
             db().bomComponents().insert(BomComponentsCompanion::insert(bom, id, 1));
         }},
        {"finished item of a run", [&](std::int64_t id) { db().productionRuns().insert(ProductionRunsCompanion::insert("MFG-1", day(2), id, 1, mainStore, owner)); }},
        {"component of a run", [&](std::int64_t id) {
             const auto run = db().productionRuns().insert(ProductionRunsCompanion::insert("MFG-2", day(2), gadget, 1, mainStore, owner));
             db().productionRunComponents().insert(ProductionRunComponentsCompanion::insert(run, id, mainStore, 1));
         }},
    };
    for (const auto& [what, refer] : references) {
        // A fresh item for each entry, named after it, so that a reference made by an earlier
        // entry cannot cause the refusal.
        const std::int64_t id = db().stockItems().insert(StockItemsCompanion::insert(QString::fromUtf8(what), unitId));
        refer(id);
        EXPECT_THROW(inventory.deleteStockItem(id), StockItemInUseException) << what;
        EXPECT_TRUE(db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {id}).has_value()) << what;
    }
    // Neither the refused deletions nor the rows inserted directly are audited.
    EXPECT_EQ(count("audit_compliance_log"), 0);
    EXPECT_STREQ(StockItemInUseException().what(), "This stock item is used elsewhere in the books and cannot be deleted");

    // Nothing refers to the gadget but its own opening layers: they go with it.
    db().stockOpeningLayers().insert(StockOpeningLayersCompanion::insert(widget, 3, 100, day(0)));
    // The widget has a layer as well, so that deleting layers without regard to the item would
    // show in the count below.
    const std::int64_t spare = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Spare"), unitId));
    db().stockOpeningLayers().insert(StockOpeningLayersCompanion::insert(spare, 3, 100, day(0)));
    inventory.deleteStockItem(spare);
    EXPECT_FALSE(db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {spare}).has_value());
    EXPECT_EQ(db().stockOpeningLayers().select().size(), 1u);  // the widget's layer stays
    EXPECT_EQ(lastAudit(), Json::parse(R"({"name":"Spare","unitId":)" + std::to_string(unitId) + "}"));

    // An id that does not exist: no error and no audit row.
    const auto audited = count("audit_compliance_log");
    // Unlike a rename, which is audited even for an unknown id, a deletion that finds nothing
    // writes no row.
    inventory.deleteStockItem(spare);
    EXPECT_EQ(count("audit_compliance_log"), audited);
}

TEST_F(InventoryRepositoryTest, WithoutAGuardNothingIsRequiredAndNothingAudited) {
    signedIn.reset();
    // Built without a guard, so the writes go through although nobody is signed in.
    const InventoryRepository unguarded(db());
    const std::int64_t id = unguarded.createStockItem(CostingMethod::fifo, false, QStringLiteral("Imported"), mainStore, 2, 200, std::nullopt, unit());
    unguarded.setReorderLevel(BigInt(3), id);
    EXPECT_EQ(item(id).reorderLevelMinor, BigInt(3));
    // 2 in stock against a level of 3. The fixture's own items have no level, so this is the only
    // one listed.
    ASSERT_EQ(unguarded.belowReorderLevel().size(), 1u);
    EXPECT_EQ(count("audit_compliance_log"), 0);
}

}  // namespace
