/*
 * Shows outstanding bills of one side at a time, with a header above the rows and a total below
 * them. One query fetches the bills of both sides into data_, so switching segments only flips
 * receivables_ and redraws, without asking the database again. shownBills() filters data_ for the
 * screen and for the export, which keeps the two in agreement on rows and total. The filter
 * returns pointers into data_, and the row callbacks hold them, so a new answer must be followed
 * by redraw(), as both handlers in recompute() do.
 */
#include "features/reports/presentation/outstanding_bills_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/screen_parts.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/bill_repository.h"
#include "data/repositories/currency_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_view_parts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A bill without a due date gets a dash, both on screen and in the export.
QString dueText(const OutstandingBill& bill) { return bill.dueDate ? report_view::dayText(*bill.dueDate) : QStringLiteral("—"); }

}  // namespace

OutstandingBillsView::OutstandingBillsView(AppContext& context, CompanyScope& scope,
                                           std::function<void(std::int64_t ledgerId, QString ledgerName)> onOpenLedger, QWidget* parent)
    : DrillReportView(context, scope, parent), onOpenLedger_(std::move(onOpenLedger)) {
    setObjectName(QStringLiteral("outstandingBillsView"));
    // Receivables is segment 0, payables segment 1.
    segments_ = addSegments({QStringLiteral("segment-receivables"), QStringLiteral("segment-payables")},
                            [this](int id) { selectReceivables(id == 0); });
    // The table is built when the toolbar calls back, so an export carries the side and figures
    // held at that moment.
    addToolbar([this] { return exportTable(); });
    showLoading();
    watchBooks([this] { recompute(); });
}

OutstandingBillsView::~OutstandingBillsView() = default;

void OutstandingBillsView::selectReceivables(bool receivables) {
    // The button is checked before the early return, so a call from code leaves the segments in
    // step with the side even when nothing changes. The comparison then also ends a repeated call
    // for the same side without a redraw.
    segments_->button(receivables ? 0 : 1)->setChecked(true);
    if (receivables == receivables_) return;
    receivables_ = receivables;
    redraw();
}

void OutstandingBillsView::recompute() {
    // Only the scope pointer goes into the query; the view is touched by the two handlers alone.
    CompanyScope* scope = &scope_;
    scope_.database().submit<Data>(
        this, [scope] { return Data{scope->currencies().currencies(), scope->bills().outstandingBills()}; },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
}

QString OutstandingBillsView::bucketLabel(AppLanguage language, AgeingBucket bucket) {
    const bool en = language == AppLanguage::english;
    switch (bucket) {
    case AgeingBucket::notYetDue: return en ? QStringLiteral("Not yet due") : QStringLiteral("لم تستحق بعد");
    case AgeingBucket::days0to30: return en ? QStringLiteral("0–30 days") : QStringLiteral("٠–٣٠ يوماً");
    case AgeingBucket::days31to60: return en ? QStringLiteral("31–60 days") : QStringLiteral("٣١–٦٠ يوماً");
    case AgeingBucket::days61to90: return en ? QStringLiteral("61–90 days") : QStringLiteral("٦١–٩٠ يوماً");
    case AgeingBucket::over90days: return en ? QStringLiteral("Over 90 days") : QStringLiteral("أكثر من ٩٠ يوماً");
    }
    // Reached only by a value outside the listed buckets, which gives an empty label.
    return {};
}

// The pointers refer to elements of data_->bills, so they hold only until data_ takes another
// answer. Before the first answer the list is empty, which lets callers loop over it without a
// test of their own.
std::vector<const OutstandingBill*> OutstandingBillsView::shownBills() const {
    std::vector<const OutstandingBill*> shown;
    if (!data_.isLoaded()) return shown;
    // The side is decided by the nature of the bill's ledger, not by the sign of the amount: asset
    // for receivables, liability for payables. Bills of another nature appear on neither side.
    const LedgerNature side = receivables_ ? LedgerNature::asset : LedgerNature::liability;
    for (const OutstandingBill& bill : data_->bills) {
        if (bill.nature == side) shown.push_back(&bill);
    }
    return shown;
}

QStringList OutstandingBillsView::rowTexts() const { return list()->rowTexts(); }

// Reads the total back from the footer widget that redraw() names totalsLine. The result is empty
// while there is no such footer, as during loading or when the side has no bills.
QString OutstandingBillsView::totalsText() const {
    const QWidget* totals = findChild<QWidget*>(QStringLiteral("totalsLine"));
    return totals ? totals->property("rowText").toString() : QString();
}

// Builds the table from data_ and not from the widgets. It has six columns against five on screen,
// because the bill date is exported but not shown.
ReportTable OutstandingBillsView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = receivables_ ? l.text("Outstanding Receivables", "الذمم المدينة القائمة") : l.text("Outstanding Payables", "الذمم الدائنة القائمة");
    table.periodText = report_view::asOfToday(l.language(), scope_.clock()());
    table.headers = {l.text("Party", "الجهة"),           l.text("Bill Ref", "مرجع الفاتورة"), l.text("Bill Date", "تاريخ الفاتورة"),
                     l.text("Due Date", "تاريخ الاستحقاق"), l.text("Ageing", "الأعمار"),        l.text("Outstanding", "المتبقي")};
    // Before the data is loaded, or without a base currency, the table goes out with its title and
    // headers but no rows or totals, since no amount could be formatted.
    const std::optional<Currency> display = data_.isLoaded() ? baseCurrencyOf(data_->currencies) : std::nullopt;
    if (!display) return table;
    // The sum is taken in whole minor units and formatted once at the end, so no rounding builds
    // up. With two decimals, bills of 150000 and 25050 give 175050, which is 1750.50.
    BigInt total;
    for (const OutstandingBill* bill : shownBills()) {
        table.rows.push_back({bill->ledgerName, bill->billReference, report_view::dayText(bill->billDate), dueText(*bill),
                              bucketLabel(l.language(), bill->bucket), report_view::money(bill->owedAmountMinor(), *display).format()});
        total += bill->owedAmountMinor();
    }
    // Four empty cells stand under the columns between party and amount, so the totals row has six
    // cells like the headers.
    table.totals = QStringList{l.text("Total", "الإجمالي"), QString(), QString(), QString(), QString(),
                               report_view::money(total, *display).format()};
    return table;
}

void OutstandingBillsView::redraw() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // The segment texts are set on every redraw, before any return, so they follow the current
    // language also while loading or after an error.
    segments_->button(0)->setText(l.text("Receivables", "الذمم المدينة"));
    segments_->button(1)->setText(l.text("Payables", "الذمم الدائنة"));
    // Header and footer are emptied before the state is chosen. Otherwise the old column titles
    // and total would remain around an error, a loading sign or an empty side.
    screen_parts::clear(headerLayout_);
    screen_parts::clear(footerLayout_);
    if (data_.error()) return showError(data_.error());
    if (!data_.isLoaded()) return showLoading();
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    // Without a currency there is nothing this view can say in money.
    if (!display) return showSentence(QString());
    const std::vector<const OutstandingBill*> shown = shownBills();
    if (shown.empty()) {
        return showTopBarOver(receivables_ ? l.text("No outstanding receivables", "لا توجد ذمم مدينة قائمة")
                                           : l.text("No outstanding payables", "لا توجد ذمم دائنة قائمة"));
    }
    const Currency currency = *display;

    report_view::CellRow header = report_view::CellRow::overRows(this, columns());
    // The shares 3, 2, 2, 2 and 1 are repeated by the data rows below. Header, totals and rows
    // also use the same columns() object, so a change to a column has to be made in both places.
    header.text(l.text("Party", "الجهة"), TextStyles::labelMedium(), 3);
    header.text(l.text("Bill Ref", "مرجع الفاتورة"), TextStyles::labelMedium(), 2);
    header.text(l.text("Due Date", "تاريخ الاستحقاق"), TextStyles::labelMedium(), 2);
    header.text(l.text("Ageing", "الأعمار"), TextStyles::labelMedium(), 2);
    header.text(l.text("Outstanding", "المتبقي"), TextStyles::labelMedium(), 1, Qt::AlignTrailing);
    headerLayout_->addWidget(header.widget());
    headerLayout_->addWidget(report_view::divider(this));

    BigInt total;
    // This sums the same filtered list that the rows are drawn from, so the total covers exactly
    // the bills of the side shown.
    for (const OutstandingBill* bill : shown) total += bill->owedAmountMinor();
    footerLayout_->addWidget(report_view::divider(this));
    report_view::CellRow totals = report_view::CellRow::overRows(this, columns());
    // The label covers the four text columns; the total stands under the amounts.
    totals.text(l.text("Total", "الإجمالي"), TextStyles::bodyStrong(), 0, Qt::AlignLeading, 0, 4);
    totals.figure(report_view::money(total, currency), false, 1);
    totals.widget()->setObjectName(QStringLiteral("totalsLine"));
    footerLayout_->addWidget(totals.widget());

    showRows(
        int(shown.size()),
        [this, shown, currency, columns = columns()](int index, QWidget* parent) {
            const OutstandingBill& bill = *shown[size_t(index)];
            const AppLocalizations& l = AppLocalizations::require(this);
            report_view::CellRow row(parent, columns);
            row.text(bill.ledgerName, TextStyles::body(), 3);
            row.text(bill.billReference, TextStyles::body(), 2);
            row.text(dueText(bill), TextStyles::secondary(), 2);
            // The warning style starts with the 61 to 90 day bucket; a bill 45 days old falls in
            // 31 to 60 and keeps the body style.
            const bool late = bill.bucket == AgeingBucket::days61to90 || bill.bucket == AgeingBucket::over90days;
            row.text(bucketLabel(l.language(), bill.bucket), late ? TextStyles::danger() : TextStyles::body(), 2);
            row.figure(report_view::money(bill.owedAmountMinor(), currency), false, 1);
            return row.widget();
        },
        [this, shown](int index) { onOpenLedger_(shown[size_t(index)]->ledgerId, shown[size_t(index)]->ledgerName); });
}
