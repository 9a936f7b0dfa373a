#pragma once

#include "data/repositories/statement_results.h"
#include "features/reports/presentation/report_view_parts.h"

// Income and expenses by ledger, the stock adjustment that explains the cost of sales, and the
// net profit or loss. Enter on a ledger line opens its postings.
class ProfitAndLossView : public ReportViewBase {
    Q_OBJECT

public:
    using DrillToLedger = LedgerDrill;
    ProfitAndLossView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent);

    ReportTable exportTable() const override;

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;
    std::optional<std::vector<KeptFigureRows::Row>> figureRows() const override;

private:
    // Every line of the statement in order, from the figures at hand.
    std::vector<StatementEntry> entries() const;
    // The stock lines shown, each only when its figure is not zero, with the sign shown.
    std::vector<std::pair<QString, BigInt>> stockLines() const;

    DrillToLedger onDrillToLedger_;
    ReportRecompute<ProfitAndLossResult>* statement_;
};
