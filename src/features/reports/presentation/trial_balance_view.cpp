#include "features/reports/presentation/trial_balance_view.h"

#include "core/localization/accounting_labels.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

using namespace report_parts;

namespace {

QString groupText(const AppLocalizations& l, const TrialBalanceRow& row) {
    return row.systemGroupNature ? localisedDefaultGroupName(l.language(), *row.systemGroupNature) : row.groupName;
}

}  // namespace

TrialBalanceView::TrialBalanceView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent)
    : ReportViewBase(context, scope, parent), onDrillToLedger_(std::move(onDrillToLedger)) {
    setObjectName(QStringLiteral("trialBalanceView"));
    ReportsRepository& reports = scope.reports();
    statement_ = watchReport<TrialBalanceResult>([&reports] { return reports.trialBalance(); });
}

bool TrialBalanceView::isEmpty() const {
    const TrialBalanceResult& r = *statement_->value();
    return r.rows.empty() && r.openingStockMinor == 0;
}

std::vector<KeptFigureRows::Row> TrialBalanceView::rows() const {
    const AppLocalizations& l = l10n();
    const TrialBalanceResult& r = *statement_->value();
    std::vector<KeptFigureRows::Row> out;
    out.reserve(r.rows.size() + 2);
    for (const TrialBalanceRow& row : r.rows) {
        out.push_back({QStringLiteral("ledger|%1").arg(row.ledgerId), {row.ledgerName, groupText(l, row)}, {money(row.debitMinor), money(row.creditMinor)}});
    }
    if (r.openingStockMinor != 0) out.push_back({QStringLiteral("opening"), {l.text("Opening stock", "مخزون أول المدة")}, {money(r.openingStockMinor)}});
    out.push_back({QStringLiteral("total"), {l.text("Total", "الإجمالي")}, {money(r.totalDebitMinor), money(r.totalCreditMinor)}});
    return out;
}

std::optional<std::vector<KeptFigureRows::Row>> TrialBalanceView::figureRows() const {
    if (!hasFigures(statement_->value()) || isEmpty()) return std::nullopt;
    return rows();
}

void TrialBalanceView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    const WatchedValue<TrialBalanceResult>& result = statement_->value();
    if (showState(result, layout)) return;
    // Without a currency there is nothing to show figures in; the trial balance says so the same
    // way as for empty books.
    if (!base || isEmpty()) return showCentredText(l.text("No posted vouchers yet", "لا توجد مستندات مرحّلة بعد"), layout);
    QWidget* owner = layout->parentWidget();
    addHeading(layout, reportTitle(), asOfTodayShown());
    const auto label = [owner](const QString& text, StyledLabel::StylePicker style = TextStyles::body()) {
        auto* cell = new StyledLabel(text, std::move(style), owner);
        cell->setTextInteractionFlags(Qt::NoTextInteraction);
        return cell;
    };
    const auto headerCell = [&](const QString& text, bool trailing) {
        StyledLabel* cell = label(text, TextStyles::labelSmall());
        if (trailing) cell->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignVCenter);
        return cell;
    };
    const QString ledger = l.text("Ledger", "الحساب"), group = l.text("Group", "المجموعة"), debit = l.text("Debit", "مدين"),
                  credit = l.text("Credit", "دائن");
    QWidget* header = cellsRow({{headerCell(ledger, false), 3}, {headerCell(group, false), 2}, {headerCell(debit, true), 1},
                                {headerCell(credit, true), 1}},
                               {ledger, group, debit, credit}, owner);
    header->setProperty("rowText", QVariant());
    layout->addWidget(besideKeyboardRows(header));
    layout->addWidget(divider(owner));

    const std::vector<KeptFigureRows::Row> kept = rows();
    auto next = kept.begin();
    const auto keep = [&](QWidget* widget) {
        keptRows_.add(*next++, widget);
        return widget;
    };
    auto* list = new QWidget(owner);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TrialBalanceRow& row : result->rows) {
        QWidget* cells = cellsRow({{label(row.ledgerName), 3},
                                   {label(groupText(l, row), TextStyles::labelSmall()), 2},
                                   {figure(next->amounts[0], owner), 1},
                                   {figure(next->amounts[1], owner), 1}},
                                  next->texts(), owner);
        const std::int64_t id = row.ledgerId;
        const QString name = row.ledgerName;
        auto* keyRow = new KeyboardRow(cells, [this, id, name] { if (onDrillToLedger_) onDrillToLedger_(id, name); }, false, list);
        keyRow->setObjectName(QStringLiteral("ledgerRow-%1").arg(id));
        column->addWidget(keep(keyRow));
    }
    column->addStretch();
    layout->addWidget(scrolling(list, owner), 1);

    if (result->openingStockMinor != 0) {
        layout->addWidget(keep(besideKeyboardRows(
            cellsRow({{label(next->labels[0]), 3}, {label(QString()), 2}, {figure(next->amounts[0], owner), 1}, {label(QString()), 1}},
                     next->texts(), owner))));
    }
    layout->addWidget(divider(owner));
    // The same four cells as the rows above, so the spacing between cells puts the totals under
    // their columns to the pixel.
    layout->addWidget(keep(besideKeyboardRows(cellsRow({{label(next->labels[0], TextStyles::bodyStrong()), 3},
                                                        {label(QString()), 2},
                                                        {figure(next->amounts[0], owner), 1},
                                                        {figure(next->amounts[1], owner), 1}},
                                                       next->texts(), owner))));
    autofocusFirstRow_ = true;
}

ReportTable TrialBalanceView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(reportTitle(), asOfToday(),
                                 {l.text("Ledger", "الحساب"), l.text("Group", "المجموعة"), l.text("Debit", "مدين"), l.text("Credit", "دائن")});
    const WatchedValue<TrialBalanceResult>& result = statement_->value();
    if (!result.isLoaded()) return table;
    for (const TrialBalanceRow& row : result->rows) {
        table.rows.push_back({row.ledgerName, groupText(l, row), money(row.debitMinor).format(), money(row.creditMinor).format()});
    }
    if (result->openingStockMinor != 0) {
        table.rows.push_back({l.text("Opening stock", "مخزون أول المدة"), QString(), money(result->openingStockMinor).format(),
                              money(0).format()});
    }
    table.totals = QStringList{l.text("Total", "الإجمالي"), QString(), money(result->totalDebitMinor).format(),
                               money(result->totalCreditMinor).format()};
    return table;
}

QString TrialBalanceView::reportTitle() const {
    const AppLocalizations& l = l10n();
    return l.text("Trial Balance", "ميزان المراجعة");
}
