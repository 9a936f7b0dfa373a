/*
 * Shows opening, received, paid and closing amounts for each cash or bank ledger, on screen and as
 * an export table. The constructor registers one query, and both outputs read its watched result,
 * so neither computes figures of its own. Drawing goes through the missing-currency, not-ready and
 * no-ledgers cases before it builds the table. The export skips the drawing and can be asked for
 * before the result has loaded.
 */
#include "features/reports/presentation/cash_bank_summary_view.h"

#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

using namespace report_parts;

CashBankSummaryView::CashBankSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent) : ReportViewBase(context, scope, parent) {
    setObjectName(QStringLiteral("cashBankSummaryView"));
    // The query keeps a reference to this repository and runs after the constructor too, so the
    // repository must outlive the view.
    ReportsRepository& reports = scope.reports();
    // No bounds: the opening column is the ledgers' opening balances, the others the whole year.
    summary_ = watchReport<CashBankSummaryResult>([&reports] { return reports.cashBankSummary(); });
}

// Screen and export share these headings; rows and totals in both are filled by position, so a
// column added or moved here must change in all four places.
QStringList CashBankSummaryView::headers() const {
    const AppLocalizations& l = l10n();
    return {l.text("Ledger", "الحساب"), l.text("Opening", "افتتاحي"), l.text("Received", "مقبوض"), l.text("Paid", "مدفوع"),
            l.text("Closing", "ختامي")};
}

void CashBankSummaryView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<CashBankSummaryResult>& result = summary_->value();
    // Must come before the first use of result->, which needs a loaded value.
    if (showState(result, layout)) return;
    if (result->rows.empty()) {
        return showCentredText(
            l.text(QStringLiteral("No ledger group is flagged \"Cash or bank\" yet. Open Ledgers, select the group your cash/bank ledgers live "
                                  "under, and tick \"Cash or bank\" on it."),
                   QStringLiteral("لا توجد مجموعة حسابات مُعلّمة كـ\"نقد أو بنك\" بعد. افتح الحسابات، واختر المجموعة التي تندرج تحتها حسابات النقد "
                                  "والبنوك، وفعّل خيار \"نقد أو بنك\" عليها.")),
            layout);
    }
    addToolbar(layout);
    std::vector<std::vector<SummaryCell>> rows;
    for (const CashBankLedgerSummary& row : result->rows) {
        rows.push_back({SummaryCell(row.ledgerName), {money(row.openingMinor)}, {money(row.receivedMinor)}, {money(row.paidMinor)},
                        {money(row.closingMinor)}});
    }
    // Totals come from the result rather than from adding up the rows drawn above.
    addSummaryTable(layout, headers(), rows,
                    std::vector<SummaryCell>{SummaryCell(l.text("Total", "الإجمالي")), {money(result->totalOpeningMinor)},
                                             {money(result->totalReceivedMinor)}, {money(result->totalPaidMinor)},
                                             {money(result->totalClosingMinor)}});
}

ReportTable CashBankSummaryView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Cash & Bank Summary", "ملخص النقد والبنك"), l.text("All time", "كل الفترات"), headers());
    const WatchedValue<CashBankSummaryResult>& result = summary_->value();
    // Until the result loads, the export has its title and headings but no rows or totals. A
    // loaded result without ledgers still gets a totals line.
    if (!result.isLoaded()) return table;
    const auto f = [this](const BigInt& minor) { return money(minor).format(); };
    for (const CashBankLedgerSummary& row : result->rows) {
        table.rows.push_back({row.ledgerName, f(row.openingMinor), f(row.receivedMinor), f(row.paidMinor), f(row.closingMinor)});
    }
    table.totals = QStringList{l.text("Total", "الإجمالي"), f(result->totalOpeningMinor), f(result->totalReceivedMinor),
                               f(result->totalPaidMinor), f(result->totalClosingMinor)};
    return table;
}
