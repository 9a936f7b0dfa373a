/*
 * Fills the shared stock report table with open cost layers and their age. The base class drives
 * it: load() fetches the rows into rows_, then show() asks for columns, cells and the total, and
 * an export asks for exportRows(). All of these read rows_ without querying again, so the table
 * and its export agree.
 */
#include "features/reports/presentation/stock_ageing_view.h"

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

StockAgeingView::StockAgeingView(AppContext& context, CompanyScope& scope, QWidget* parent) : StockReportView(context, scope, parent) {
    setObjectName(QStringLiteral("stockAgeingView"));
    // Called here and not in the base constructor, because start() reaches the virtual load(),
    // which resolves to this class only once its own construction has begun.
    start();
}

BilingualText StockAgeingView::bucketLabel(StockAgeingBucket bucket) {
    switch (bucket) {
    case StockAgeingBucket::days0to30: return {QStringLiteral("0–30 days"), QStringLiteral("٠–٣٠ يوماً")};
    case StockAgeingBucket::days31to60: return {QStringLiteral("31–60 days"), QStringLiteral("٣١–٦٠ يوماً")};
    case StockAgeingBucket::days61to90: return {QStringLiteral("61–90 days"), QStringLiteral("٦١–٩٠ يوماً")};
    case StockAgeingBucket::over90days: return {QStringLiteral("Over 90 days"), QStringLiteral("أكثر من ٩٠ يوماً")};
    }
    // Reached only by a value outside the four buckets, which gets an empty label.
    return {};
}

void StockAgeingView::load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done,
                           std::function<void(std::exception_ptr)> failed) {
    db.submit<std::vector<StockAgeingRow>>(
        context, [&reports] { return reports.stockAgeing(); },
        [this, done](std::vector<StockAgeingRow> rows) {
            // The rows must be stored before done() runs, since done() redraws the view from rows_
            // at once. The base deletes the context on each reload, so a late answer cannot
            // overwrite newer rows.
            rows_ = std::move(rows);
            done();
        },
        std::move(failed));
}

BilingualText StockAgeingView::title() const { return {QStringLiteral("Stock Ageing"), QStringLiteral("أعمار المخزون")}; }

BilingualText StockAgeingView::emptyText() const {
    return {QStringLiteral("No open FIFO layers to age — either there's no stock on hand, or every item on hand uses weighted-average costing."),
            QStringLiteral("لا توجد طبقات FIFO مفتوحة لحساب أعمارها — إما لا يوجد مخزون متوفر، أو أن كل صنف متوفر يستخدم طريقة المتوسط المرجح.")};
}

std::vector<StockReportView::Column> StockAgeingView::columns() const {
    // The first number is a share of the width: with 960 px inside the row, 60 go to spacing and
    // 900 are split over 9 shares, giving Item 300 and Qty 100. Cells and export rows must keep
    // this order, with Value last, where the total is placed.
    return {{3, false, {QStringLiteral("Item"), QStringLiteral("الصنف")}},
            {2, false, {QStringLiteral("Purchased"), QStringLiteral("تاريخ الشراء")}},
            {1, true, {QStringLiteral("Qty"), QStringLiteral("الكمية")}},
            {2, false, {QStringLiteral("Ageing"), QStringLiteral("الأعمار")}},
            {1, true, {QStringLiteral("Value"), QStringLiteral("القيمة")}}};
}

namespace {

QString purchasedText(const AppLocalizations& l, const StockAgeingRow& row, const std::function<QString(const QDateTime&)>& date) {
    return row.isOpeningBalance() ? l.text("Opening balance", "الرصيد الافتتاحي") : date(row.layerDate);
}

}  // namespace

std::vector<std::vector<StockReportView::Cell>> StockAgeingView::cells(const AppLocalizations& l, const Currency& currency) const {
    std::vector<std::vector<Cell>> cells;
    cells.reserve(rows_.size());
    for (const StockAgeingRow& row : rows_) {
        // Layers from the 61–90 day bucket upwards show their age in the danger colour; 31–60 days
        // stays normal.
        const bool old = row.bucket == StockAgeingBucket::days61to90 || row.bucket == StockAgeingBucket::over90days;
        cells.push_back({{row.itemName}, {purchasedText(l, row, dateText), Tone::label}, {bigIntToString(row.quantityMinor)},
                         {l.text(bucketLabel(row.bucket)), old ? Tone::danger : Tone::normal}, {money(row.valueMinor, currency)}});
    }
    return cells;
}

std::vector<QStringList> StockAgeingView::exportRows(const AppLocalizations& l, const Currency& currency) const {
    std::vector<QStringList> rows;
    for (const StockAgeingRow& row : rows_) {
        rows.push_back({row.itemName, purchasedText(l, row, dateText), bigIntToString(row.quantityMinor), l.text(bucketLabel(row.bucket)),
                        money(row.valueMinor, currency)});
    }
    return rows;
}

std::optional<BigInt> StockAgeingView::totalValue() const {
    BigInt total = 0;
    // Sums minor units exactly, so 1000 and 250 give 1250, and formatting comes later.
    for (const StockAgeingRow& row : rows_) total += row.valueMinor;
    return total;
}
