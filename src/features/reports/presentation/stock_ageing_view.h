/*
 * Supplies the stock ageing rows, texts and total through the hooks StockReportView calls, while
 * the base class handles loading, messages, layout and the export toolbar.
 */
#pragma once

#include "data/repositories/stock_report_results.h"
#include "features/reports/presentation/stock_report_view.h"

#include <vector>

// Every cost layer still held, with the day it came in and its age bucket, and the total value.
class StockAgeingView : public StockReportView {
    Q_OBJECT

public:
    StockAgeingView(AppContext& context, CompanyScope& scope, QWidget* parent);

    static BilingualText bucketLabel(StockAgeingBucket bucket);

protected:
    void load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done, std::function<void(std::exception_ptr)> failed) override;
    // Zero makes the base show emptyText() instead of the table.
    std::size_t rowCount() const override { return rows_.size(); }
    BilingualText title() const override;
    BilingualText emptyText() const override;
    std::vector<Column> columns() const override;
    std::vector<std::vector<Cell>> cells(const AppLocalizations& l, const Currency& currency) const override;
    std::vector<QStringList> exportRows(const AppLocalizations& l, const Currency& currency) const override;
    std::optional<BigInt> totalValue() const override;

private:
    // Replaced whole by each successful load; a failed one leaves the old rows here, but the base
    // shows the error instead.
    std::vector<StockAgeingRow> rows_;
};
