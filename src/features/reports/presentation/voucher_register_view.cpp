/*
 * Draws the sales or the purchase register and exports the same figures as a table. A change of
 * segment or of the books starts a query; its result lands in data_ and triggers redraw, which
 * rebuilds header, footer and rows from it. The result carries the voucher type it was asked for,
 * and both drawing and export compare that type with sales_ before using the entries. Amounts stay
 * in minor units until they are shown.
 */
#include "features/reports/presentation/voucher_register_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/screen_parts.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The weight is set on a copy of the theme's body style when the picker is called, so it uses the
// theme it is given at that moment. Tabular figures give the digits equal widths.
StyledLabel::StylePicker semiBold() {
    return [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        s.tabularFigures = true;
        return s;
    };
}

}  // namespace

VoucherRegisterView::VoucherRegisterView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher,
                                         QWidget* parent)
    : DrillReportView(context, scope, parent), onOpenVoucher_(std::move(onOpenVoucher)) {
    // The export callback runs exportTable when it is called, so it reads the register shown then,
    // not the one at construction.
    setObjectName(QStringLiteral("voucherRegisterView"));
    // Sales is segment 0, purchases segment 1.
    segments_ = addSegments({QStringLiteral("segment-sales"), QStringLiteral("segment-purchase")}, [this](int id) { selectSales(id == 0); });
    addToolbar([this] { return exportTable(); });
    showLoading();
    watchBooks([this] { recompute(); });
}

VoucherRegisterView::~VoucherRegisterView() = default;

// The button is checked before the early return, so a call from code leaves the segments in step
// with sales_. Asking for the register already shown starts no query.
void VoucherRegisterView::selectSales(bool sales) {
    segments_->button(sales ? 0 : 1)->setChecked(true);
    if (sales == sales_) return;
    // sales_ has to change before both calls, since they read it. The redraw then finds data_
    // still holding the other type and shows the loading state until the new result arrives.
    sales_ = sales;
    recompute();
    redraw();
}

// The type is copied into the query and returned inside Data, because sales_ may change while the
// query runs. The query itself uses the scope and that copy, not the widget's members.
void VoucherRegisterView::recompute() {
    CompanyScope* scope = &scope_;
    const VoucherType type = sales_ ? VoucherType::sales : VoucherType::purchase;
    scope_.database().submit<Data>(
        this, [scope, type] { return Data{type, scope->currencies().currencies(), scope->reports().voucherRegister(type)}; },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
}

QString VoucherRegisterView::title() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    return sales_ ? l.text("Sales Register", "سجل المبيعات") : l.text("Purchase Register", "سجل المشتريات");
}

QStringList VoucherRegisterView::rowTexts() const { return list()->rowTexts(); }

// Reads the text back from the widget that redraw names "totalsLine"; the result is empty while no
// such line exists, as during the first load.
QString VoucherRegisterView::totalsText() const {
    const QWidget* totals = findChild<QWidget*>(QStringLiteral("totalsLine"));
    return totals ? totals->property("rowText").toString() : QString();
}

// Title, period and headers are filled in every case. Rows and totals are added when the loaded
// data belongs to the chosen register and a base currency exists; otherwise the table goes out
// without them.
ReportTable VoucherRegisterView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = title();
    table.periodText = l.text("All posted vouchers", "كل المستندات المرحّلة");
    table.headers = {l.text("Voucher No", "رقم المستند"), l.text("Date", "التاريخ"), l.text("Party", "الجهة"),
                     l.text("Taxable", "الخاضع للضريبة"), l.text("Tax", "الضريبة"), l.text("Total", "الإجمالي")};
    const bool current = data_.isLoaded() && data_->type == (sales_ ? VoucherType::sales : VoucherType::purchase);
    const std::optional<Currency> display = current ? baseCurrencyOf(data_->currencies) : std::nullopt;
    if (!display) return table;
    // The sums are taken over minor units and formatted once at the end, so no rounded text is
    // added up: 1050 and 2075 give 3125 before formatting.
    BigInt taxable, tax, total;
    const auto format = [&](const BigInt& minor) { return report_view::money(minor, *display).format(); };
    for (const VoucherRegisterEntry& entry : data_->entries) {
        table.rows.push_back({entry.voucherNumber, report_view::dayText(entry.voucherDate), entry.partyName, format(entry.taxableMinor),
                              format(entry.taxMinor), format(entry.totalMinor)});
        taxable += entry.taxableMinor;
        tax += entry.taxMinor;
        total += entry.totalMinor;
    }
    // Six cells to match the six headers; the two empty ones stand under date and party.
    table.totals = QStringList{l.text("Total", "الإجمالي"), QString(), QString(), format(taxable), format(tax), format(total)};
    return table;
}

// The cases are tested in a fixed order: error, loading, no base currency, no entries, then the
// table. Header and footer are emptied first, so a message does not stand between the headings and
// totals of an earlier draw.
void VoucherRegisterView::redraw() {
    const AppLocalizations& l = AppLocalizations::require(this);
    segments_->button(0)->setText(l.text("Sales Register", "سجل المبيعات"));
    segments_->button(1)->setText(l.text("Purchase Register", "سجل المشتريات"));
    screen_parts::clear(headerLayout_);
    screen_parts::clear(footerLayout_);
    if (data_.error()) return showError(data_.error());
    // After a switch from sales to purchases data_ still holds the sales entries; without the type
    // check they would appear under the purchase title.
    const bool current = data_.isLoaded() && data_->type == (sales_ ? VoucherType::sales : VoucherType::purchase);
    if (!current) return showLoading();
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) return showSentence(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (data_->entries.empty()) {
        return showTopBarOver(sales_ ? l.text("No posted Sales vouchers yet", "لا توجد مستندات مبيعات مرحّلة بعد")
                                     : l.text("No posted Purchase vouchers yet", "لا توجد مستندات مشتريات مرحّلة بعد"));
    }
    const Currency currency = *display;

    // The stretch factors 2, 2, 3, 1, 1, 1 have to equal those in the row builder below, or the
    // headings drift away from their columns.
    report_view::CellRow header = report_view::CellRow::overRows(this, columns());
    header.text(l.text("Voucher No", "رقم المستند"), TextStyles::labelMedium(), 2);
    header.text(l.text("Date", "التاريخ"), TextStyles::labelMedium(), 2);
    header.text(l.text("Party", "الجهة"), TextStyles::labelMedium(), 3);
    header.text(l.text("Taxable", "الخاضع للضريبة"), TextStyles::labelMedium(), 1, Qt::AlignTrailing);
    header.text(l.text("Tax", "الضريبة"), TextStyles::labelMedium(), 1, Qt::AlignTrailing);
    header.text(l.text("Total", "الإجمالي"), TextStyles::labelMedium(), 1, Qt::AlignTrailing);
    headerLayout_->addWidget(header.widget());
    headerLayout_->addWidget(report_view::divider(this));

    BigInt taxable, tax, total;
    for (const VoucherRegisterEntry& entry : data_->entries) {
        taxable += entry.taxableMinor;
        tax += entry.taxMinor;
        total += entry.totalMinor;
    }
    footerLayout_->addWidget(report_view::divider(this));
    report_view::CellRow totals = report_view::CellRow::overRows(this, columns());
    // The label covers the number, date and party columns; each total stands under its column.
    totals.text(l.text("Total", "الإجمالي"), semiBold(), 0, Qt::AlignLeading, 0, 3);
    totals.figure(report_view::money(taxable, currency), false, 1, true);
    totals.figure(report_view::money(tax, currency), false, 1, true);
    totals.figure(report_view::money(total, currency), false, 1, true);
    // totalsText finds the line by this name.
    totals.widget()->setObjectName(QStringLiteral("totalsLine"));
    footerLayout_->addWidget(totals.widget());

    // The currency and the columns are copied into the builder because it can run after redraw has
    // returned. The entries are read from data_ by index, so the row count and data_ must belong
    // together; each new result therefore goes through redraw.
    showRows(
        int(data_->entries.size()),
        [this, currency, columns = columns()](int index, QWidget* parent) {
            const VoucherRegisterEntry& entry = data_->entries[size_t(index)];
            report_view::CellRow row(parent, columns);
            row.text(entry.voucherNumber, TextStyles::body(), 2);
            row.text(report_view::dayText(entry.voucherDate), TextStyles::secondary(), 2);
            row.text(entry.partyName, TextStyles::body(), 3);
            row.figure(report_view::money(entry.taxableMinor, currency), false, 1);
            row.figure(report_view::money(entry.taxMinor, currency), false, 1);
            row.figure(report_view::money(entry.totalMinor, currency), false, 1);
            return row.widget();
        },
        [this](int index) { onOpenVoucher_(data_->entries[size_t(index)].voucherId); });
}
