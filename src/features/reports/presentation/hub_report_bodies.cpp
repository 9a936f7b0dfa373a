/*
 * Each function constructs one view and returns it as a plain QWidget*, so the concrete view types
 * and their headers stay inside this translation unit. The context and scope go through by
 * reference, while callbacks arrive by value and are moved on, which avoids a second copy of what
 * they capture. Nothing is kept between calls: two calls with the same arguments give two
 * independent widgets.
 */
#include "features/reports/presentation/hub_report_bodies.h"

#include "features/reports/presentation/batch_expiry_view.h"
#include "features/reports/presentation/day_book_view.h"
#include "features/reports/presentation/ledger_voucher_list_view.h"
#include "features/reports/presentation/outstanding_bills_view.h"
#include "features/reports/presentation/stock_ageing_view.h"
#include "features/reports/presentation/stock_summary_view.h"
#include "features/reports/presentation/vat_return_view.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/reports/presentation/voucher_register_view.h"
#include "features/vouchers/presentation/reference_voucher_browser_view.h"

QWidget* makeDayBookBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent) {
    return new DayBookView(context, scope, std::move(onOpenVoucher), parent);
}

// The ledger is fixed when the view is built. The returned QWidget* has no way to switch it, so
// showing another ledger takes another call.
QWidget* makeLedgerVoucherListBody(AppContext& context, CompanyScope& scope, std::int64_t ledgerId,
                                   std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent) {
    return new LedgerVoucherListView(context, scope, ledgerId, std::move(onOpenVoucher), parent);
}

QWidget* makeVoucherRegisterBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher,
                                 QWidget* parent) {
    return new VoucherRegisterView(context, scope, std::move(onOpenVoucher), parent);
}

QWidget* makeOutstandingBillsBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t, QString)> onOpenLedger,
                                  QWidget* parent) {
    return new OutstandingBillsView(context, scope, std::move(onOpenLedger), parent);
}

QWidget* makeVoucherDetailBody(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent) {
    return new VoucherDetailView(context, scope, voucherId, parent);
}

QWidget* makeVatReturnBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent) {
    return new VatReturnView(context, scope, std::move(onOpenVoucher), parent);
}

QWidget* makeStockSummaryBody(AppContext& context, CompanyScope& scope, QWidget* parent) { return new StockSummaryView(context, scope, parent); }

QWidget* makeStockAgeingBody(AppContext& context, CompanyScope& scope, QWidget* parent) { return new StockAgeingView(context, scope, parent); }

QWidget* makeBatchExpiryBody(AppContext& context, CompanyScope& scope, QWidget* parent) { return new BatchExpiryView(context, scope, parent); }

QWidget* makeReferenceVoucherBrowserBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t, QString)> onOpen,
                                         QWidget* parent) {
    // The lambda takes the title by const reference and passes it on to a callback that takes its
    // QString by value. Moving onOpen into the capture lets the closure own it; a reference
    // capture would dangle once this function returns. onOpen must hold a target: the lambda is
    // callable even around an empty function, which would then throw std::bad_function_call only
    // when invoked.
    return new ReferenceVoucherBrowserView(
        context, scope, [onOpen = std::move(onOpen)](std::int64_t id, const QString& title) { onOpen(id, title); }, parent);
}

// No include is named after this view: its declaration arrives through one of the headers above,
// so removing an include that looks unrelated can break this function.
QWidget* makeReferenceVoucherDetailBody(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent) {
    return new ReferenceVoucherDetailView(context, scope, voucherId, parent);
}
