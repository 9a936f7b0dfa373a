/*
 * Fills a test company's database by inserting rows through its table accessors, so that readers
 * and engines can run on stored data. The constructor writes the unit and the two locations that
 * later rows refer to. Helpers that create an item, voucher, run or count return the new row's id,
 * which the caller passes on to later calls. No helper compares a quantity with the stock on hand,
 * so a sale may exceed what a location holds.
 */
#pragma once

#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Writes stock history into a real company file for the engine tests; days count from
// 1 January 2025, local time.
class StockCompanyFixture {
public:
    StockCompanyFixture() {
        unitId_ = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        godownA = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
        godownB = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Branch")));
    }

    static QDateTime day(int n, int hour = 0) { return QDateTime(QDate(2025, 1, 1).addDays(n), QTime(hour, 0)); }

    AppDatabase& db() { return company_.db(); }

    // The opening location stays empty unless given, and is stored as given even when the opening
    // quantity is 0. The current quantity starts equal to the opening one, and no other helper
    // sets it.
    std::int64_t item(std::optional<CostingMethod> method = CostingMethod::fifo, std::int64_t openingQty = 0,
                      std::int64_t openingValue = 0, std::optional<std::int64_t> openingGodown = std::nullopt) {
        auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(++itemCount_), unitId_);
        holder.costingMethod = method;
        holder.openingQtyMinor = BigInt(openingQty);
        holder.openingValueMinor = BigInt(openingValue);
        holder.currentQtyMinor = BigInt(openingQty);
        holder.openingGodownId = openingGodown;
        return db().stockItems().insert(holder);
    }

    // The id must belong to a stored item, because the result is dereferenced unconditionally.
    StockItem row(std::int64_t itemId) { return *db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {itemId}); }
    std::vector<StockItem> rows(const std::vector<std::int64_t>& ids) {
        std::vector<StockItem> result;
        for (const auto id : ids) result.push_back(row(id));
        return result;
    }

    // Quantity is signed, positive for a receipt and negative for an issue; voucher() stores it
    // unchanged whatever the voucher type.
    struct Line {
        std::int64_t itemId;
        std::int64_t quantity;
        std::int64_t rate;
        std::int64_t godown;
    };

    std::int64_t voucher(VoucherType type, const QDateTime& date, const std::vector<Line>& lines,
                         VoucherStatus status = VoucherStatus::posted) {
        const auto id = db().vouchers().insert(VouchersCompanion::insert(type, QStringLiteral("V%1").arg(++voucherCount_), date, status));
        for (const Line& line : lines) {
            // The amount uses the size of the quantity, so a sale of -3 at rate 20 is stored with
            // amount 60.
            const BigInt amount = BigInt(line.quantity < 0 ? -line.quantity : line.quantity) * line.rate;
            db().voucherInventoryLines().insert(
                VoucherInventoryLinesCompanion::insert(id, line.itemId, line.godown, line.quantity, line.rate, amount));
        }
        return id;
    }

    void transfer(std::int64_t itemId, const QDateTime& date, std::int64_t quantity, std::int64_t from, std::int64_t to) {
        db().stockTransfers().insert(StockTransfersCompanion::insert(itemId, from, to, quantity, date, QStringLiteral("TRF"), 1));
    }

    // Quantity is what the run uses up, given as a positive number, unlike an issue in Line.
    struct Component {
        std::int64_t itemId;
        std::int64_t quantity;
        std::int64_t godown;
    };

    std::int64_t run(const QDateTime& date, std::int64_t finishedItemId, std::int64_t quantity, std::int64_t additionalCost,
                     std::int64_t godown, const std::vector<Component>& components) {
        auto holder = ProductionRunsCompanion::insert(QStringLiteral("MFG-%1").arg(++runCount_), date, finishedItemId, quantity, godown, 1);
        holder.additionalCostMinor = BigInt(additionalCost);
        const auto id = db().productionRuns().insert(holder);
        for (const Component& c : components) {
            db().productionRunComponents().insert(ProductionRunComponentsCompanion::insert(id, c.itemId, c.godown, c.quantity));
        }
        return id;
    }

    // The location belongs to the whole count, so counting at two locations takes two calls. Each
    // pair holds an item id and the quantity found, not the difference from the books.
    std::int64_t count(const QDateTime& date, std::int64_t godown, const std::vector<std::pair<std::int64_t, std::int64_t>>& counted) {
        const auto id = db().physicalStockCounts().insert(
            PhysicalStockCountsCompanion::insert(QStringLiteral("PS-%1").arg(++countCount_), date, godown, 1));
        for (const auto& [itemId, quantity] : counted) {
            db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(id, itemId, quantity));
        }
        return id;
    }

    // Inserts the layer alone; the opening quantity and value on the item row are set through
    // item().
    void openingLayer(std::int64_t itemId, std::int64_t quantity, std::int64_t rate, const QDateTime& date) {
        db().stockOpeningLayers().insert(StockOpeningLayersCompanion::insert(itemId, quantity, rate, date));
    }

    std::int64_t godownA = 0;
    std::int64_t godownB = 0;

private:
    TestCompany company_;
    std::int64_t unitId_ = 0;
    // A counter for each kind keeps the generated names and numbers distinct within one fixture.
    int itemCount_ = 0;
    int voucherCount_ = 0;
    int runCount_ = 0;
    int countCount_ = 0;
};
