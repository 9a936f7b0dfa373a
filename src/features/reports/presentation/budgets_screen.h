#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/budgets_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/repositories/budget_repository.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// A month's budgets beside what was posted, the variance coloured by whether it is adverse; a
// form that sets a budget for an income or expense group; deletion for managers and owners. The
// comparison is computed again whenever the month's budgets or the books change.
class BudgetsScreen : public QWidget {
    Q_OBJECT

public:
    BudgetsScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~BudgetsScreen() override;

    int year() const { return year_; }
    int month() const { return month_; }
    // Moves the month shown by `months` (negative goes back).
    void shiftMonth(int months);
    // "March 2025" in the interface language.
    QString monthLabel() const;

    bool isLoaded() const { return comparison_.isLoaded(); }
    QPushButton* setButton() const { return set_; }
    QWidget* form() const { return form_; }
    // Each row as "group | budgeted | actual | variance | adverse or ok".
    QStringList rowTexts() const;
    // What the export buttons hand on for the month shown.
    ReportTable exportTable() const;
    // The export operations; without them the month bar shows no export toolbar.
    void setExports(ReportExportToolbar::Exports exports);

protected:
    bool event(QEvent* event) override;

private:
    struct Comparison {
        std::vector<BudgetVsActualRow> rows;
        std::vector<Budget> budgets;
        bool mayDelete = false;
    };

    void retranslate();
    void watchMonth();
    void recompute();
    void showList();
    void openForm();
    void closeForm(std::optional<std::int64_t> saved);
    void confirmDelete(const BudgetVsActualRow& row, std::int64_t budgetId);
    // A system group in the screen's language, any other group as it was named.
    QString groupText(const BudgetVsActualRow& row) const;

    AppContext& context_;
    CompanyScope& scope_;
    int year_;
    int month_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<LedgerGroup>> groups_;
    WatchedValue<Comparison> comparison_;
    std::optional<ReportExportToolbar::Exports> exports_;
    QObject* monthWatch_ = nullptr;
    StyledLabel* title_;
    StyledLabel* explanation_;
    QPushButton* set_;
    QPushButton* previous_;
    QPushButton* next_;
    StyledLabel* monthText_;
    QWidget* toolbarSlot_;
    QPointer<ReportExportToolbar> toolbar_;
    QVBoxLayout* formSlot_;
    QWidget* form_ = nullptr;
    KeptRowFocus keptFocus_;
    QWidget* list_;
    QVBoxLayout* rows_;
};
