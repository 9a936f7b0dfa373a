#pragma once

#include "data/repositories/consolidated_summary.h"
#include "features/reports/presentation/report_view_parts.h"

// The statements of the open company and every subsidiary below it added together, subsidiaries
// in another currency translated, with the rates used and the subsidiaries left out.
class ConsolidatedSummaryView : public ReportViewBase {
    Q_OBJECT

public:
    ConsolidatedSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent);

    // A rate with six decimals, trailing zeros and a bare decimal point dropped (3.7512, 4).
    static QString rateText(double rate);

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;

private:
    ReportRecompute<std::optional<ConsolidatedSummary>>* summary_;
};
