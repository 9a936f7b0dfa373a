#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/register_results.h"
#include "features/reports/presentation/drill_report_view.h"

#include <cstdint>
#include <functional>
#include <vector>

// The postings of one ledger on posted vouchers, oldest first, each with the ledger's balance
// after it; a row opens its voucher through the caller's callback.
class LedgerVoucherListView : public DrillReportView {
    Q_OBJECT

public:
    LedgerVoucherListView(AppContext& context, CompanyScope& scope, std::int64_t ledgerId,
                          std::function<void(std::int64_t voucherId)> onOpenVoucher, QWidget* parent);
    ~LedgerVoucherListView() override;

    struct Data {
        std::vector<Currency> currencies;
        std::vector<LedgerVoucherEntry> entries;
    };

    std::int64_t ledgerId() const { return ledgerId_; }
    bool isLoaded() const { return data_.isLoaded() || data_.error(); }
    // Each row as "date | type | number | amount | running balance".
    QStringList rowTexts() const;

protected:
    void redraw() override;

private:
    void recompute();

    std::int64_t ledgerId_;
    std::function<void(std::int64_t)> onOpenVoucher_;
    WatchedValue<Data> data_;
};
