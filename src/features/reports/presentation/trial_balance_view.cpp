/*
 * Draws and exports the trial balance from one watched query result. The rows method turns that
 * result into a flat list of keyed rows with their amounts, which serves both figureRows and
 * drawBody. While drawing, drawBody walks this list in step with the widgets it creates and
 * registers each pair in keptRows_, so the two must keep the same order: ledgers, opening stock if
 * any, totals. The export is built separately from the same result, with its amounts formatted as
 * text.
 */
#include "features/reports/presentation/trial_balance_view.h"

#include "core/localization/accounting_labels.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "l10n/app_localizations.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace report_parts;

namespace {

// A group that carries a system nature is named in the current language; any other group shows its
// stored name.
QString groupText(const AppLocalizations& l, const TrialBalanceRow& row) {
    return row.systemGroupNature ? localisedDefaultGroupName(l.language(), *row.systemGroupNature) : row.groupName;
}

}  // namespace

TrialBalanceView::TrialBalanceView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent)
    : ReportViewBase(context, scope, parent), onDrillToLedger_(std::move(onDrillToLedger)) {
    setObjectName(QStringLiteral("trialBalanceView"));
    ReportsRepository& reports = scope.reports();
    // The lambda keeps a reference to the repository and can run again later, so the repository
    // must outlive this view's watching.
    statement_ = watchReport<TrialBalanceResult>([&reports] { return reports.trialBalance(); });
}

// Dereferences the result without a check, so callers must first make sure that it is loaded.
// Opening stock alone is enough to make the books count as not empty.
bool TrialBalanceView::isEmpty() const {
    const TrialBalanceResult& r = *statement_->value();
    return r.rows.empty() && r.openingStockMinor == 0;
}

std::vector<KeptFigureRows::Row> TrialBalanceView::rows() const {
    const AppLocalizations& l = l10n();
    const TrialBalanceResult& r = *statement_->value();
    std::vector<KeptFigureRows::Row> out;
    // Two more than the ledgers: room for the opening stock and the total.
    out.reserve(r.rows.size() + 2);
    for (const TrialBalanceRow& row : r.rows) {
        // The key is built from the ledger's id and not its name, so two ledgers of the same name
        // keep separate keys.
        out.push_back({QStringLiteral("ledger|%1").arg(row.ledgerId), {row.ledgerName, groupText(l, row)}, {money(row.debitMinor), money(row.creditMinor)}});
    }
    // This row has a single amount, for the debit side, while the ledger and total rows have two.
    // Code that reads amounts[1] must not do so here.
    if (r.openingStockMinor != 0) out.push_back({QStringLiteral("opening"), {l.text("Opening stock", "مخزون أول المدة")}, {money(r.openingStockMinor)}});
    out.push_back({QStringLiteral("total"), {l.text("Total", "الإجمالي")}, {money(r.totalDebitMinor), money(r.totalCreditMinor)}});
    return out;
}

std::optional<std::vector<KeptFigureRows::Row>> TrialBalanceView::figureRows() const {
    // The order of the two tests matters, as isEmpty reads the result that hasFigures has to
    // confirm first.
    if (!hasFigures(statement_->value()) || isEmpty()) return std::nullopt;
    return rows();
}

void TrialBalanceView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    const WatchedValue<TrialBalanceResult>& result = statement_->value();
    // Past this point the result can be read: showState has drawn something else in its place when
    // it returns true.
    if (showState(result, layout)) return;
    // Without a currency there is nothing to show figures in; the trial balance says so the same
    // way as for empty books.
    if (!base || isEmpty()) return showCentredText(l.text("No posted vouchers yet", "لا توجد مستندات مرحّلة بعد"), layout);
    QWidget* owner = layout->parentWidget();
    addToolbar(layout);
    // The header, the rows, the opening stock and the totals share one set of columns, so each
    // header and total stands over and under its column to the pixel, also while the rows scroll.
    const auto columns = std::make_shared<report_view::CellColumns>();
    report_view::CellRow header = report_view::CellRow::overRows(owner, columns);
    header.text(l.text("Ledger", "الحساب"), TextStyles::labelSmall(), 3);
    header.text(l.text("Group", "المجموعة"), TextStyles::labelSmall(), 2);
    header.text(l.text("Debit", "مدين"), TextStyles::labelSmall(), 1, Qt::AlignTrailing);
    header.text(l.text("Credit", "دائن"), TextStyles::labelSmall(), 1, Qt::AlignTrailing);
    // An invalid QVariant removes the dynamic property, so the header does not carry a row text as
    // the rows of figures may.
    header.widget()->setProperty("rowText", QVariant());
    layout->addWidget(header.widget());
    layout->addWidget(divider(owner));

    const std::vector<KeptFigureRows::Row> kept = rows();
    auto next = kept.begin();
    // Pairs the widget with the row that next points at, then moves next on. Amounts and labels
    // for a widget must therefore be read from next before keep is called, and keep must be called
    // once per row, in the order of rows().
    const auto keep = [&](QWidget* widget) {
        keptRows_.add(*next++, widget);
        return widget;
    };
    auto* list = new QWidget(owner);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TrialBalanceRow& row : result->rows) {
        report_view::CellRow cells(list, columns);
        cells.text(row.ledgerName, TextStyles::body(), 3);
        cells.text(groupText(l, row), TextStyles::labelSmall(), 2);
        cells.figure(next->amounts[0], false, 1);
        cells.figure(next->amounts[1], false, 1);
        // Id and name are copied for the handler, which runs long after this loop and may outlast
        // the result the row came from.
        const std::int64_t id = row.ledgerId;
        const QString name = row.ledgerName;
        auto* keyRow = new KeyboardRow(cells.widget(), [this, id, name] { if (onDrillToLedger_) onDrillToLedger_(id, name); }, false, list);
        keyRow->setObjectName(QStringLiteral("ledgerRow-%1").arg(id));
        column->addWidget(keep(keyRow));
    }
    // The stretch takes up spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch();
    // The cast is unchecked and relies on scrolling() returning a QScrollArea.
    auto* area = static_cast<QScrollArea*>(scrolling(list, owner));
    layout->addWidget(area, 1);
    std::vector<QWidget*> besideRows{header.widget()};

    if (result->openingStockMinor != 0) {
        // The label covers the ledger and group columns; the credit column stays empty.
        report_view::CellRow opening = report_view::CellRow::overRows(owner, columns);
        opening.text(next->labels[0], TextStyles::body(), 0, Qt::AlignLeading, 0, 2);
        opening.figure(next->amounts[0], false, 1);
        layout->addWidget(keep(opening.widget()));
        besideRows.push_back(opening.widget());
    }
    // With the ledgers and any opening stock kept, next now stands on the total row.
    layout->addWidget(divider(owner));
    report_view::CellRow totals = report_view::CellRow::overRows(owner, columns);
    totals.text(next->labels[0], TextStyles::bodyStrong(), 0, Qt::AlignLeading, 0, 2);
    totals.figure(next->amounts[0], false, 1);
    totals.figure(next->amounts[1], false, 1);
    layout->addWidget(keep(totals.widget()));
    besideRows.push_back(totals.widget());
    // Rows outside the scroll area are gathered in besideRows and handed over together, so that
    // they can be kept in line with the rows beside the scroll bar.
    report_view::keepBesideScrollBar(area, besideRows);
    autofocusFirstRow_ = true;
}

ReportTable TrialBalanceView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Trial Balance", "ميزان المراجعة"), asOfToday(),
                                 {l.text("Ledger", "الحساب"), l.text("Group", "المجموعة"), l.text("Debit", "مدين"), l.text("Credit", "دائن")});
    const WatchedValue<TrialBalanceResult>& result = statement_->value();
    // Without a loaded result the table goes out with its title and headings but no rows and no
    // totals.
    if (!result.isLoaded()) return table;
    for (const TrialBalanceRow& row : result->rows) {
        table.rows.push_back({row.ledgerName, groupText(l, row), money(row.debitMinor).format(), money(row.creditMinor).format()});
    }
    // The credit cell is written as a formatted zero here, where the screen leaves that column
    // empty.
    if (result->openingStockMinor != 0) {
        table.rows.push_back({l.text("Opening stock", "مخزون أول المدة"), QString(), money(result->openingStockMinor).format(),
                              money(0).format()});
    }
    table.totals = QStringList{l.text("Total", "الإجمالي"), QString(), money(result->totalDebitMinor).format(),
                               money(result->totalCreditMinor).format()};
    return table;
}
