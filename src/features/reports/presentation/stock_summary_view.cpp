/*
 * Supplies the stock report base class with the figures of the stock summary. The load method runs
 * the query and keeps its result in rows_, from which cells, exportRows and totalValue are then
 * worked out on request. The lists they build follow the order that columns sets, so a change to
 * one needs the same change in the others.
 */
#include "features/reports/presentation/stock_summary_view.h"

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

StockSummaryView::StockSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent) : StockReportView(context, scope, parent) {
    setObjectName(QStringLiteral("stockSummaryView"));
    // Called here and not in the base constructor, where a virtual call would not yet reach the
    // overrides of this class.
    start();
}

void StockSummaryView::load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done,
                            std::function<void(std::exception_ptr)> failed) {
    // The query holds the repository by reference, so the repository must outlive it.
    db.submit<std::vector<StockSummaryRow>>(
        context, [&reports] { return reports.stockSummary(); },
        [this, done](std::vector<StockSummaryRow> rows) {
            // The rows are stored before done() runs, so whatever it sets off already reads the
            // new ones.
            rows_ = std::move(rows);
            done();
        },
        std::move(failed));
}

BilingualText StockSummaryView::title() const { return {QStringLiteral("Stock Summary"), QStringLiteral("ملخص المخزون")}; }
BilingualText StockSummaryView::emptyText() const { return {QStringLiteral("No stock items yet"), QStringLiteral("لا توجد أصناف مخزون بعد")}; }

std::vector<StockReportView::Column> StockSummaryView::columns() const {
    return {{3, false, {QStringLiteral("Item"), QStringLiteral("الصنف")}},
            {1, false, {QStringLiteral("Unit"), QStringLiteral("الوحدة")}},
            {1, true, {QStringLiteral("Qty"), QStringLiteral("الكمية")}},
            {1, true, {QStringLiteral("Avg Rate"), QStringLiteral("متوسط السعر")}},
            {1, true, {QStringLiteral("Value"), QStringLiteral("القيمة")}}};
}

std::vector<std::vector<StockReportView::Cell>> StockSummaryView::cells(const AppLocalizations&, const Currency& currency) const {
    std::vector<std::vector<Cell>> cells;
    cells.reserve(rows_.size());
    for (const StockSummaryRow& row : rows_) {
        // The quantity is printed as a plain integer, without the currency's places or symbol; the
        // row itself works out the average rate.
        cells.push_back({{row.itemName}, {row.unitSymbol, Tone::label}, {bigIntToString(row.quantityMinor)},
                         {money(row.averageRateMinor(), currency)}, {money(row.valueMinor, currency)}});
    }
    return cells;
}

std::vector<QStringList> StockSummaryView::exportRows(const AppLocalizations&, const Currency& currency) const {
    std::vector<QStringList> rows;
    for (const StockSummaryRow& row : rows_) {
        rows.push_back({row.itemName, row.unitSymbol, bigIntToString(row.quantityMinor), money(row.averageRateMinor(), currency),
                        money(row.valueMinor, currency)});
    }
    return rows;
}

// Without rows this gives 0 and not an empty optional, which would mean a view with no totals row.
// Values of 1500 and 250 give 1750, in minor units.
std::optional<BigInt> StockSummaryView::totalValue() const {
    BigInt total = 0;
    for (const StockSummaryRow& row : rows_) total += row.valueMinor;
    return total;
}
