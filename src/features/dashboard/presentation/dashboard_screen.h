#pragma once

#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/operators_table.h"
#include "data/insights/insight.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/register_results.h"
#include "data/repositories/statement_results.h"
#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class DueRecurringVoucherTile;
class AppLocalizations;
class CompanyScope;
class QBoxLayout;
class QDialog;
class QFrame;
class QPushButton;
class QUrl;
class QVBoxLayout;
class StyledLabel;

// The home screen of an open company: a greeting with Export and New Voucher, quick actions that
// open voucher and report tabs, the recurring vouchers due today, the financial snapshot (total
// assets, liabilities and equity, net profit, cash and bank with the month's change), income
// against expense over the last six months beside the insight feed, and the latest posted
// vouchers. It reads the books only (a due template's Post button belongs to its tile), and
// everything on it is computed again after every change of the books.
class DashboardScreen : public QWidget {
    Q_OBJECT

public:
    // At this width and above the chart and the insights stand side by side.
    static constexpr int kSideBySideWidth = 760;

    DashboardScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~DashboardScreen() override;

    struct Figures {
        BalanceSheetResult balanceSheet;
        CashBankSummaryResult cashBankMonth;
        std::vector<MonthlyIncomeExpenseRow> months;
        std::vector<DayBookEntry> recent;
    };

    bool isLoaded() const { return figures_.isLoaded() && currencies_.isLoaded() && insights_.isLoaded(); }
    QString greeting() const;
    // The four snapshot figures as shown: "title | amount | footer".
    QStringList snapshotTexts() const;
    // The recent vouchers as "type | number | date | total".
    QStringList recentTexts() const;
    // The chart's value axis top and grid step, or none while it shows no bars.
    std::optional<std::pair<double, double>> chartAxis() const { return chartAxis_; }
    const std::optional<Figures>& figures() const { return shown_; }
    // The insight rows as "title | detail", in feed order, or the feed's one sentence.
    QStringList insightTexts() const;
    // The "Draft reminder" button of each collection alert, in feed order.
    QList<QPushButton*> reminderButtons() const;
    // The heading of the due recurring vouchers, empty while none is shown.
    QString dueHeading() const;
    bool chartAndInsightsSideBySide() const;

    QPushButton* exportButton() const { return export_; }
    QPushButton* newVoucherButton() const { return newVoucher_; }
    // The quick action tiles, in order: payment, receipt, sales, purchase, reports.
    const QList<QWidget*>& quickActions() const { return quickActions_; }

    // The label of a tab type on the quick actions and the New Voucher menu.
    static QString quickActionLabel(const AppLocalizations& l, WorkspaceTabType type);

    // What hands a mail address to the system; the mail program by default.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    void setExports(ReportExportToolbar::Exports exports) { exports_ = std::move(exports); }

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void recomputeInsights();
    void rebuild();
    void rebuildDue();
    void rebuildInsights();
    void retranslate();
    void showExportSheet();
    void draftReminder(std::int64_t ledgerId, QPushButton* button, QWidget* ring);
    QWidget* snapshot(const Currency& base);
    QWidget* chart(const Currency& base);
    QWidget* recentActivity(const Currency& base);
    QWidget* insightRow(const Insight& insight);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Operator>> operators_;
    WatchedValue<Figures> figures_;
    WatchedValue<std::vector<Insight>> insights_;
    WatchedValue<std::vector<RecurringVoucherTemplate>> due_;
    // What the due tiles show: the base currency and the templates, in the language shown.
    std::optional<std::pair<Currency, std::vector<RecurringVoucherTemplate>>> shownDue_;
    // The tiles shown, to hand the keyboard on when they are rebuilt.
    std::vector<QPointer<DueRecurringVoucherTile>> dueTiles_;
    bool dueShown_ = false;
    std::optional<Figures> shown_;
    std::optional<std::pair<double, double>> chartAxis_;
    std::function<void(const QUrl&)> openUrl_;
    ReportExportToolbar::Exports exports_;
    QStringList snapshotTexts_;
    QStringList recentTexts_;
    QStringList insightTexts_;
    QList<QPushButton*> reminderButtons_;
    QList<QWidget*> quickActions_;
    QList<StyledLabel*> quickActionLabels_;
    StyledLabel* greeting_;
    StyledLabel* companyName_;
    QPushButton* export_;
    QPushButton* newVoucher_;
    StyledLabel* quickTitle_;
    StyledLabel* dueTitle_ = nullptr;
    StyledLabel* chartTitle_;
    StyledLabel* insightsTitle_;
    StyledLabel* insightsNote_;
    StyledLabel* recentTitle_;
    QVBoxLayout* dueRows_;
    QVBoxLayout* snapshot_;
    QBoxLayout* split_;
    QVBoxLayout* chart_;
    QVBoxLayout* insightRows_;
    QVBoxLayout* recent_;
};
