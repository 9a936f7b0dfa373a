#pragma once

#include "data/repositories/register_results.h"
#include "features/reports/presentation/report_view_parts.h"

// The debits, credits and net of every cost centre used on a posted voucher line.
class CostCentreSummaryView : public ReportViewBase {
    Q_OBJECT

public:
    CostCentreSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent);

    ReportTable exportTable() const override;

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;

private:
    QStringList headers() const;

    ReportRecompute<std::vector<CostCentreSummaryRow>>* summary_;
};
