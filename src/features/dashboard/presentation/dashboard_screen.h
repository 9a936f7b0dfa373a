#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/operators_table.h"
#include "data/repositories/register_results.h"
#include "data/repositories/statement_results.h"

#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QVBoxLayout;
class StyledLabel;

// The home screen of an open company: a greeting, the financial snapshot (total assets,
// liabilities and equity, net profit, cash and bank with the month's change), income against
// expense over the last six months and the latest posted vouchers. It reads the books only, and
// everything on it is computed again after every change of the books.
class DashboardScreen : public QWidget {
    Q_OBJECT

public:
    DashboardScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~DashboardScreen() override;

    struct Figures {
        BalanceSheetResult balanceSheet;
        CashBankSummaryResult cashBankMonth;
        std::vector<MonthlyIncomeExpenseRow> months;
        std::vector<DayBookEntry> recent;
    };

    bool isLoaded() const { return figures_.isLoaded() && currencies_.isLoaded(); }
    QString greeting() const;
    // The four snapshot figures as shown: "title | amount | footer".
    QStringList snapshotTexts() const;
    // The recent vouchers as "type | number | date | total".
    QStringList recentTexts() const;
    // The chart's value axis top and grid step, or none while it shows no bars.
    std::optional<std::pair<double, double>> chartAxis() const { return chartAxis_; }
    const std::optional<Figures>& figures() const { return shown_; }

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void rebuild();
    QWidget* snapshot(const Currency& base);
    QWidget* chart(const Currency& base);
    QWidget* recentActivity(const Currency& base);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Operator>> operators_;
    WatchedValue<Figures> figures_;
    std::optional<Figures> shown_;
    std::optional<std::pair<double, double>> chartAxis_;
    QStringList snapshotTexts_;
    QStringList recentTexts_;
    StyledLabel* greeting_;
    StyledLabel* companyName_;
    QVBoxLayout* body_;
};
