#pragma once

#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/outstanding_bill.h"
#include "features/reports/presentation/drill_report_view.h"
#include "l10n/app_localizations.h"

#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;

// The open bills of the bill-wise ledgers, receivables or payables, with their due dates, ageing
// and the total owed; a row opens its ledger's postings through the callback.
class OutstandingBillsView : public DrillReportView {
    Q_OBJECT

public:
    OutstandingBillsView(AppContext& context, CompanyScope& scope,
                         std::function<void(std::int64_t ledgerId, QString ledgerName)> onOpenLedger, QWidget* parent);
    ~OutstandingBillsView() override;

    struct Data {
        std::vector<Currency> currencies;
        std::vector<OutstandingBill> bills;
    };

    bool isLoaded() const { return data_.isLoaded() || data_.error(); }
    bool showsReceivables() const { return receivables_; }
    void selectReceivables(bool receivables);
    // Each shown bill as "party | bill ref | due date | ageing | outstanding".
    QStringList rowTexts() const;
    QString totalsText() const;
    ReportTable exportTable() const;

    static QString bucketLabel(AppLanguage language, AgeingBucket bucket);

protected:
    void redraw() override;

private:
    void recompute();
    // The bills of the side shown, in the order they came.
    std::vector<const OutstandingBill*> shownBills() const;

    std::function<void(std::int64_t, QString)> onOpenLedger_;
    bool receivables_ = true;
    WatchedValue<Data> data_;
    QButtonGroup* segments_;
};
