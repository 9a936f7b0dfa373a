/*
 * Lists vouchers with date, type, number, narration and total, and opens the one whose row is
 * activated. Data flows one way: recompute reads the books in a database job, data_ receives the
 * result or the error, and redraw turns that into a message or into rows. Rows are made on demand
 * from functions handed to showRows, so those functions read data_ long after redraw has returned.
 * The export reads the same data_ and does not query the books again.
 */
#include "features/reports/presentation/day_book_view.h"

#include "core/localization/accounting_labels.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>

DayBookView::DayBookView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher,
                         QWidget* parent)
    : DrillReportView(context, scope, parent), onOpenVoucher_(std::move(onOpenVoucher)) {
    setObjectName(QStringLiteral("dayBookView"));
    addToolbar([this] { return exportTable(); });
    showLoading();
    watchBooks([this] { recompute(); });
}

DayBookView::~DayBookView() = default;

// The job captures only the scope pointer, not the view, so the reading itself touches no widget
// state. Success and failure both end in redraw, which decides from data_ what to show.
void DayBookView::recompute() {
    CompanyScope* scope = &scope_;
    // Currencies and vouchers are read in one job, so the list never mixes two states of the books.
    scope_.database().submit<Data>(
        this, [scope] { return Data{scope->currencies().currencies(), scope->reports().dayBook()}; },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
}

// A missing narration counts as empty. For a brought-forward entry, " Cheque 12 " gives the
// sentence, a colon and "Cheque 12", while a blank narration gives the sentence alone, with no
// colon left hanging.
QString DayBookView::narrationText(const AppLocalizations& l, const DayBookEntry& entry) {
    const QString text = entry.narration.value_or(QString()).trimmed();
    if (!entry.isBroughtForward) return text;
    const QString sentence = l.text("Brought forward, not yet on a bank statement", "مرحَّل من السنة السابقة، لم يظهر بعد في كشف البنك");
    return text.isEmpty() ? sentence : sentence + QStringLiteral(": ") + text;
}

QStringList DayBookView::rowTexts() const { return list()->rowTexts(); }

ReportTable DayBookView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = l.text("Day Book", "دفتر اليومية");
    table.periodText = report_view::asOfToday(l.language(), scope_.clock()());
    table.headers = {l.text("Date", "التاريخ"), l.text("Type", "النوع"), l.text("Voucher No.", "رقم المستند"), l.text("Narration", "البيان"),
                     l.text("Amount", "المبلغ")};
    // Until data is loaded, or when no base currency is found, the table goes out with headings
    // and no rows: an amount cannot be formatted without its currency.
    if (!data_.isLoaded()) return table;
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) return table;
    for (const DayBookEntry& entry : data_->entries) {
        table.rows.push_back({report_view::dayText(entry.voucherDate), voucherTypeLabel(l.language(), entry.voucherType), entry.voucherNumber,
                              narrationText(l, entry), report_view::money(entry.totalMinor, *display).format()});
    }
    return table;
}

// The error is tested first, so it is shown whatever else data_ holds. The tests for loading,
// currency and entries follow in that order because each relies on the one before.
void DayBookView::redraw() {
    const AppLocalizations& l = AppLocalizations::require(this);
    if (data_.error()) return showError(data_.error());
    if (!data_.isLoaded()) return showLoading();
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) return showSentence(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (data_->entries.empty()) return showSentence(l.text("No posted vouchers yet", "لا توجد مستندات مرحّلة بعد"));
    // Copied by value into the functions below, which outlive this call; a reference to the local
    // optional would dangle once later rows are built.
    const Currency currency = *display;
    // The texts of a row, made before the row itself: a row already on screen with the same texts
    // is kept as it is after the books change.
    const auto cells = [this, currency](int index) {
        const AppLocalizations& l = AppLocalizations::require(this);
        const DayBookEntry& entry = data_->entries[size_t(index)];
        return Cells{report_view::dayText(entry.voucherDate), voucherTypeLabel(l.language(), entry.voucherType), entry.voucherNumber,
                     narrationText(l, entry), report_view::money(entry.totalMinor, currency)};
    };
    // Takes the row count, then how to build a row, what activating it does, and its key.
    // Activation looks up the voucher by the row's current index, so a kept row that has moved
    // still opens the right one.
    showRows(
        int(data_->entries.size()),
        [cells, columns = columns()](int index, QWidget* parent) {
            const Cells c = cells(index);
            report_view::CellRow row(parent, columns);
            // Date and type have no stretch and a set width; number and narration have stretches
            // of 1 and 2, so narration gets the larger share. The order of these calls decides the
            // column of each cell and matches the export's headings.
            row.text(c.date, TextStyles::body(), 0, Qt::AlignLeading, 96);
            row.text(c.type, TextStyles::body(), 0, Qt::AlignLeading, 90);
            row.text(c.number, TextStyles::body(), 1);
            row.elided(c.narration, TextStyles::labelSmall(), 2);
            row.figure(c.total, false);
            return row.widget();
        },
        [this](int index) { onOpenVoucher_(data_->entries[size_t(index)].voucherId); },
        [cells](int index) {
            const Cells c = cells(index);
            // The key must hold every text the row shows, or a kept row would go on showing an old
            // value. The separator is a control character, so "ab" next to "c" does not give the
            // same key as "a" next to "bc".
            return QStringList{c.date, c.type, c.number, c.narration, c.total.format()}.join(QChar(0x1f));
        });
}
