#pragma once

#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/enums.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/register_results.h"
#include "features/reports/presentation/drill_report_view.h"

#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;

// The sales register or the purchase register: every posted voucher of the type with its taxable
// value, tax and total, and the sums of the three; a row opens its voucher through the callback.
class VoucherRegisterView : public DrillReportView {
    Q_OBJECT

public:
    VoucherRegisterView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher,
                        QWidget* parent);
    ~VoucherRegisterView() override;

    struct Data {
        VoucherType type = VoucherType::sales;
        std::vector<Currency> currencies;
        std::vector<VoucherRegisterEntry> entries;
    };

    bool isLoaded() const { return data_.isLoaded() || data_.error(); }
    bool showsSales() const { return sales_; }
    void selectSales(bool sales);
    // Each row as "number | date | party | taxable | tax | total", then the totals line.
    QStringList rowTexts() const;
    QString totalsText() const;
    ReportTable exportTable() const;

protected:
    void redraw() override;

private:
    void recompute();
    QString title() const;

    std::function<void(std::int64_t)> onOpenVoucher_;
    bool sales_ = true;
    WatchedValue<Data> data_;
    QButtonGroup* segments_;
};
