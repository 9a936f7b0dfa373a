#pragma once

#include <QWidget>

class AppContext;
class CompanyScope;
class QPushButton;
class StyledLabel;

// Says, on every screen, that the open year is a closed one opened only to look at, and offers
// the way back to the company's open year. In an ordinary year it takes no space.
class ClosedYearBanner : public QWidget {
    Q_OBJECT

public:
    ClosedYearBanner(AppContext& context, CompanyScope& scope, QWidget* parent);

    QString text() const;
    QPushButton* returnButton() const { return return_; }

    // Opens the company's open year in place of the closed one; the operator signs in again.
    // A company with no open year, or several, leaves the closed year open and the failure
    // reaches the uncaught-error notice.
    void returnToOpenYear();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppContext& context_;
    CompanyScope& scope_;
    StyledLabel* text_;
    QPushButton* return_;
};
