#pragma once

#include "data/repositories/statement_results.h"
#include "features/reports/presentation/report_view_parts.h"

// Assets beside liabilities and equity, with the stock in hand and the current period's profit,
// and the two totals. Enter on a ledger line opens its postings.
class BalanceSheetView : public ReportViewBase {
    Q_OBJECT

public:
    using DrillToLedger = LedgerDrill;
    BalanceSheetView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent);

    ReportTable exportTable() const override;

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;
    std::optional<std::vector<KeptFigureRows::Row>> figureRows() const override;

private:
    // Every line of the statement in order, from the figures at hand.
    std::vector<StatementEntry> entries() const;
    DrillToLedger onDrillToLedger_;
    ReportRecompute<BalanceSheetResult>* statement_;
};
