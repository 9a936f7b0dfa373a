#pragma once

#include "data/repositories/statement_results.h"
#include "features/reports/presentation/report_view_parts.h"

// Every ledger with a balance on its debit or its credit side, the opening stock and the two
// totals, with nothing said about whether they agree. Enter on a ledger opens its postings.
class TrialBalanceView : public ReportViewBase {
    Q_OBJECT

public:
    using DrillToLedger = LedgerDrill;
    TrialBalanceView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent);

    ReportTable exportTable() const override;

protected:
    void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) override;
    std::optional<std::vector<KeptFigureRows::Row>> figureRows() const override;

private:
    // Whether the books hold neither a balance nor opening stock.
    bool isEmpty() const;
    // Every row with amounts in order, from the figures at hand: the ledgers, the opening stock
    // when there is any, and the totals.
    std::vector<KeptFigureRows::Row> rows() const;
    DrillToLedger onDrillToLedger_;
    ReportRecompute<TrialBalanceResult>* statement_;
};
