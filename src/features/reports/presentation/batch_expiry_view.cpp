/*
 * Lists the open stock batches with their expiry, as a table on screen and as plain rows for
 * export. The base class drives it through the overrides: load fetches the rows in the background
 * and stores them, and the other methods read that stored list. The column order is shared
 * knowledge between columns, cells and exportRows, so a change to one has to be made in all three.
 */
#include "features/reports/presentation/batch_expiry_view.h"

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

BatchExpiryView::BatchExpiryView(AppContext& context, CompanyScope& scope, QWidget* parent) : StockReportView(context, scope, parent) {
    setObjectName(QStringLiteral("batchExpiryView"));
    // Called from this constructor's body because virtual calls made during the base constructor
    // would not reach the overrides here.
    start();
}

void BatchExpiryView::load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done,
                           std::function<void(std::exception_ptr)> failed) {
    // The query holds the repository by reference, so that must outlive the job; the callbacks are
    // tied to the given context.
    db.submit<std::vector<BatchExpiryRow>>(
        context, [&reports] { return reports.batchExpiryReport(); },
        [this, done](std::vector<BatchExpiryRow> rows) {
            // The rows are stored before done is called, so whatever done triggers already reads
            // the new list.
            rows_ = std::move(rows);
            done();
        },
        std::move(failed));
}

BilingualText BatchExpiryView::title() const { return {QStringLiteral("Batch & Expiry"), QStringLiteral("الدفعات وتواريخ الصلاحية")}; }

BilingualText BatchExpiryView::emptyText() const {
    return {QStringLiteral("No open batches — either no stock item has batch/expiry tracking turned on, or none of them have any stock on hand right now."),
            QStringLiteral("لا توجد دفعات مفتوحة — إما لم يُفعّل تتبع الدفعات والصلاحية لأي صنف، أو لا يوجد لدى أي منها مخزون متوفر حالياً.")};
}

std::vector<StockReportView::Column> BatchExpiryView::columns() const {
    return {{2, false, {QStringLiteral("Item"), QStringLiteral("الصنف")}},
            {1, false, {QStringLiteral("Batch"), QStringLiteral("الدفعة")}},
            {2, false, {QStringLiteral("Expiry"), QStringLiteral("الصلاحية")}},
            {1, true, {QStringLiteral("Qty"), QStringLiteral("الكمية")}},
            {1, true, {QStringLiteral("Value"), QStringLiteral("القيمة")}}};
}

std::vector<std::vector<StockReportView::Cell>> BatchExpiryView::cells(const AppLocalizations& l, const Currency& currency) const {
    std::vector<std::vector<Cell>> cells;
    cells.reserve(rows_.size());
    for (const BatchExpiryRow& row : rows_) {
        // Expired in the danger colour, due within 30 days in the warning colour.
        Tone tone = Tone::normal;
        // A batch without a day count keeps the normal tone. Otherwise -1 is danger, 0 and 30 are
        // both warning, and 31 is normal again: a batch expiring today does not yet count as
        // expired.
        if (row.daysToExpiry && *row.daysToExpiry < 0) tone = Tone::danger;
        else if (row.daysToExpiry && *row.daysToExpiry <= 30) tone = Tone::warning;
        const QString expiry = row.expiryDate ? dateText(*row.expiryDate) : l.text("No expiry set", "لم تُحدد صلاحية");
        cells.push_back({{row.itemName}, {row.batchNumber.value_or(QStringLiteral("—"))}, {expiry, tone},
                         {bigIntToString(row.quantityMinor)}, {money(row.valueMinor, currency)}});
    }
    return cells;
}

// Colours are not carried over, and a missing expiry becomes a dash here instead of the sentence
// shown on screen.
std::vector<QStringList> BatchExpiryView::exportRows(const AppLocalizations&, const Currency& currency) const {
    std::vector<QStringList> rows;
    for (const BatchExpiryRow& row : rows_) {
        rows.push_back({row.itemName, row.batchNumber.value_or(QStringLiteral("—")),
                        row.expiryDate ? dateText(*row.expiryDate) : QStringLiteral("—"), bigIntToString(row.quantityMinor),
                        money(row.valueMinor, currency)});
    }
    return rows;
}
