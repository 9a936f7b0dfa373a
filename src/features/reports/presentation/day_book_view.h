#pragma once

#include "core/money/money.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/register_results.h"
#include "features/reports/presentation/drill_report_view.h"

#include <cstdint>
#include <functional>
#include <vector>

class AppLocalizations;

// Every posted voucher of the open year, newest first, with its total; a row opens its voucher
// through the caller's callback. The list can be exported as PDF, printed or saved as a workbook.
class DayBookView : public DrillReportView {
    Q_OBJECT

public:
    DayBookView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher, QWidget* parent);
    ~DayBookView() override;

    struct Data {
        std::vector<Currency> currencies;
        std::vector<DayBookEntry> entries;
    };

    bool isLoaded() const { return data_.isLoaded() || data_.error(); }
    // Each row as "date | type | number | narration | total".
    QStringList rowTexts() const;
    ReportTable exportTable() const;

    // What the narration column shows: the trimmed narration, and for a bank item carried in from
    // the year before that no statement has matched yet, the sentence that says so.
    static QString narrationText(const AppLocalizations& l, const DayBookEntry& entry);

protected:
    void redraw() override;

private:
    // What one row shows.
    struct Cells {
        QString date;
        QString type;
        QString number;
        QString narration;
        Money total;
    };

    void recompute();

    std::function<void(std::int64_t)> onOpenVoucher_;
    WatchedValue<Data> data_;
};
