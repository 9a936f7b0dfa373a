#pragma once

#include "data/repositories/stock_report_results.h"
#include "features/reports/presentation/stock_report_view.h"

#include <vector>

// Every open batch of the batch-tracked items with its expiry: expired ones in the danger
// colour, those expiring within 30 days in the warning colour.
class BatchExpiryView : public StockReportView {
    Q_OBJECT

public:
    BatchExpiryView(AppContext& context, CompanyScope& scope, QWidget* parent);

protected:
    void load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done, std::function<void(std::exception_ptr)> failed) override;
    std::size_t rowCount() const override { return rows_.size(); }
    BilingualText title() const override;
    BilingualText emptyText() const override;
    std::vector<Column> columns() const override;
    std::vector<std::vector<Cell>> cells(const AppLocalizations& l, const Currency& currency) const override;
    std::vector<QStringList> exportRows(const AppLocalizations& l, const Currency& currency) const override;
    std::optional<BigInt> totalValue() const override { return std::nullopt; }

private:
    std::vector<BatchExpiryRow> rows_;
};
