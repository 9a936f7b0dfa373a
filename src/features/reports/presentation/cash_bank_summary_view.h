#pragma once

#include "data/repositories/register_results.h"
#include "features/reports/presentation/report_view_parts.h"

// Every cash or bank ledger over the whole year: opening balance, received, paid and closing,
// with a totals row.
class CashBankSummaryView : public ReportViewBase {
    Q_OBJECT

public:
    CashBankSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent);

    ReportTable exportTable() const override;

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;

private:
    QStringList headers() const;

    ReportRecompute<CashBankSummaryResult>* summary_;
};
