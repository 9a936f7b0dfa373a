#pragma once

#include "data/repositories/statement_results.h"
#include "features/reports/presentation/report_view_parts.h"

// Six ratios of the open company with what each tells, and a plain notice when the current and
// quick ratios cannot be computed because no group is marked current.
class RatioAnalysisView : public ReportViewBase {
    Q_OBJECT

public:
    RatioAnalysisView(AppContext& context, CompanyScope& scope, QWidget* parent);

    // A ratio as shown: two decimals and the suffix, or "Not available".
    static QString ratioText(const AppLocalizations& l, const std::optional<double>& value, const QString& suffix);

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;

private:
    ReportRecompute<RatioAnalysisResult>* ratios_;
};
