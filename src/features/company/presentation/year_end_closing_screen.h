#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/registry/tables/fiscal_years_table.h"
#include "data/repositories/year_close.h"

#include <QWidget>

#include <memory>
#include <optional>

class AppContext;
class CompanyScope;
class FiscalYearsList;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The open fiscal year, the year closing would open, what closing does and what still stands in
// its way (drafts, a year not yet over, and each refusal the close gives), the confirmation, and
// the list of the company's years at the foot. The close itself is asked of a YearCloser; with
// none the button stays disabled.
class YearEndClosingScreen : public QWidget {
    Q_OBJECT

public:
    YearEndClosingScreen(AppContext& context, CompanyScope& scope, QWidget* parent, YearCloser* closer = nullptr);
    ~YearEndClosingScreen() override;

    // The screen of the workspace: it closes through the fiscal-year repository of the company's scope.
    static YearEndClosingScreen* withYearClose(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return year_.isLoaded() && drafts_.isLoaded(); }
    QString currentYearText() const;
    QString newYearText() const;
    // The warnings shown, top to bottom.
    QStringList warnings() const;
    QString message() const;
    QPushButton* closeButton() const { return close_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* leaveBehindButton() const { return leaveBehind_; }
    FiscalYearsList* yearsList() const { return years_; }

    // The sentence of a refusal of the close, given its count and the open year's last day.
    static QString refusalText(const class AppLocalizations& l, YearCloseRefusal refusal, int count, const QString& lastDay);

protected:
    bool event(QEvent* event) override;

private:
    void readYear();
    void readDrafts();
    void refresh();
    void closeYear();

    AppContext& context_;
    CompanyScope& scope_;
    YearCloser* closer_;
    WatchedValue<FiscalYear> year_;
    WatchedValue<std::int64_t> drafts_;
    QWidget* column_;
    StyledLabel* gate_;
    QWidget* page_;
    StyledLabel* title_;
    StyledLabel* companyName_;
    StyledLabel* currentTitle_;
    StyledLabel* current_;
    QWidget* closedWarning_;
    StyledLabel* closedText_;
    QWidget* draftWarning_;
    StyledLabel* draftText_;
    StyledLabel* newTitle_;
    StyledLabel* newYear_;
    QWidget* notEndedWarning_;
    StyledLabel* notEndedText_;
    StyledLabel* explanation_;
    StyledLabel* message_;
    StyledLabel* eInvoiceNote_;
    QPushButton* leaveBehind_;
    QPushButton* close_;
    QWidget* confirmPanel_;
    StyledLabel* question_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    FiscalYearsList* years_;
    bool confirming_ = false;
    bool closing_ = false;
    QString messageText_;
    bool offerLeaveBehind_ = false;
    bool leaveEInvoicesBehind_ = false;
};
