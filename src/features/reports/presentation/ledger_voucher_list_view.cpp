/*
 * Lists one ledger's vouchers with the amount and running balance of each. Construction shows the
 * loading state and registers recompute() with watchBooks; recompute() submits a query to the
 * database, and its answer or error lands in data_ and calls redraw(). From data_, redraw() picks
 * one of error, loading, a sentence or the rows. The row callbacks read data_ again by index, so
 * the rows shown and data_ must come from the same answer.
 */
#include "features/reports/presentation/ledger_voucher_list_view.h"

#include "core/localization/accounting_labels.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "l10n/app_localizations.h"

LedgerVoucherListView::LedgerVoucherListView(AppContext& context, CompanyScope& scope, std::int64_t ledgerId,
                                             std::function<void(std::int64_t voucherId)> onOpenVoucher, QWidget* parent)
    : DrillReportView(context, scope, parent), ledgerId_(ledgerId), onOpenVoucher_(std::move(onOpenVoucher)) {
    setObjectName(QStringLiteral("ledgerVoucherListView"));
    showLoading();
    watchBooks([this] { recompute(); });
}

LedgerVoucherListView::~LedgerVoucherListView() = default;

void LedgerVoucherListView::recompute() {
    // The query captures the scope pointer and a copy of the id, not the view, so the work handed
    // to the database touches no widget.
    CompanyScope* scope = &scope_;
    const std::int64_t ledgerId = ledgerId_;
    scope_.database().submit<Data>(
        this, [scope, ledgerId] { return Data{scope->currencies().currencies(), scope->reports().ledgerVouchers(ledgerId)}; },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
}

QStringList LedgerVoucherListView::rowTexts() const { return list()->rowTexts(); }

void LedgerVoucherListView::redraw() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // The error is tested first, so it is shown whatever else data_ holds; data_ is read only
    // below the loaded test.
    if (data_.error()) return showError(data_.error());
    if (!data_.isLoaded()) return showLoading();
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) return showSentence(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (data_->entries.empty()) return showSentence(l.text("No postings against this ledger yet", "لا توجد قيود على هذا الحساب بعد"));
    const Currency currency = *display;
    showRows(
        int(data_->entries.size()),
        [this, currency, columns = columns()](int index, QWidget* parent) {
            const AppLocalizations& l = AppLocalizations::require(this);
            const LedgerVoucherEntry& entry = data_->entries[size_t(index)];
            report_view::CellRow row(parent, columns);
            row.text(report_view::dayText(entry.voucherDate), TextStyles::body(), 0, Qt::AlignLeading, 96);
            row.text(voucherTypeLabel(l.language(), entry.voucherType), TextStyles::body(), 0, Qt::AlignLeading, 90);
            row.text(entry.voucherNumber, TextStyles::body(), 1);
            // The amount is coloured by its sign; the running balance beside it is not.
            row.figure(report_view::money(entry.amountMinor, currency), true);
            row.gap(16);
            row.figure(report_view::money(entry.runningBalanceMinor, currency), false);
            return row.widget();
        },
        [this](int index) { onOpenVoucher_(data_->entries[size_t(index)].voucherId); });
}
