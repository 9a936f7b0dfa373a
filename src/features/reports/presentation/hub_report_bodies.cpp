#include "features/reports/presentation/hub_report_bodies.h"

#include "features/shell/presentation/placeholder_screen.h"
#include "features/vouchers/presentation/reference_voucher_browser_view.h"

namespace {

// A report whose view is not part of the program yet: its title and a sentence saying so.
QWidget* notBuiltYet(const char* english, const char* arabic, QWidget* parent) {
    auto* body = new PlaceholderScreen(QString::fromUtf8(english), QString::fromUtf8(arabic), parent);
    body->setObjectName(QStringLiteral("reportNotBuiltYet"));
    return body;
}

}  // namespace

QWidget* makeDayBookBody(AppContext&, CompanyScope&, std::function<void(std::int64_t)>, QWidget* parent) {
    return notBuiltYet("Day Book", "دفتر اليومية", parent);
}

QWidget* makeLedgerVoucherListBody(AppContext&, CompanyScope&, std::int64_t, std::function<void(std::int64_t)>, QWidget* parent) {
    return notBuiltYet("Ledger postings", "قيود الحساب", parent);
}

QWidget* makeVoucherRegisterBody(AppContext&, CompanyScope&, std::function<void(std::int64_t)>, QWidget* parent) {
    return notBuiltYet("Sales / Purchase Register", "سجل المبيعات والمشتريات", parent);
}

QWidget* makeOutstandingBillsBody(AppContext&, CompanyScope&, std::function<void(std::int64_t, QString)>, QWidget* parent) {
    return notBuiltYet("Outstanding Receivables / Payables", "الذمم المدينة والدائنة القائمة", parent);
}

QWidget* makeVoucherDetailBody(AppContext&, CompanyScope&, std::int64_t, QWidget* parent) {
    return notBuiltYet("Voucher", "مستند", parent);
}

QWidget* makeVatReturnBody(AppContext&, CompanyScope&, std::function<void(std::int64_t)>, QWidget* parent) {
    return notBuiltYet("VAT Return", "إقرار ضريبة القيمة المضافة", parent);
}

QWidget* makeStockSummaryBody(AppContext&, CompanyScope&, QWidget* parent) {
    return notBuiltYet("Stock Summary", "ملخص المخزون", parent);
}

QWidget* makeStockAgeingBody(AppContext&, CompanyScope&, QWidget* parent) {
    return notBuiltYet("Stock Ageing", "أعمار المخزون", parent);
}

QWidget* makeBatchExpiryBody(AppContext&, CompanyScope&, QWidget* parent) {
    return notBuiltYet("Batch & Expiry", "الدفعات وتواريخ الصلاحية", parent);
}

QWidget* makeReferenceVoucherBrowserBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t, QString)> onOpen,
                                         QWidget* parent) {
    return new ReferenceVoucherBrowserView(
        context, scope, [onOpen = std::move(onOpen)](std::int64_t id, const QString& title) { onOpen(id, title); }, parent);
}

QWidget* makeReferenceVoucherDetailBody(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent) {
    return new ReferenceVoucherDetailView(context, scope, voucherId, parent);
}
