#pragma once

#include "data/repositories/fiscal_period.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QPushButton;
class StyledLabel;
class EndAnchoredRow;

// The one-line bar at the top of the wide shell: where the user is (company, and in the masters
// layout the product and the area) and who they are (operator with sign-out, the open period and
// today's date). It only shows what it is given; its one action is signing out.
class TopStatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    explicit TopStatusBar(QWidget* parent);

    void setBreadcrumb(const std::optional<QString>& breadcrumb);
    void setCompanyName(const std::optional<QString>& name);
    // `signedIn` false hides the operator part; a missing name reads "Operator".
    void setOperator(bool signedIn, const std::optional<QString>& name);
    void setPeriod(const std::optional<FiscalPeriod>& period);
    void setToday(const QDateTime& today);

    QString leftText() const;
    QString rightText() const;
    QPushButton* signOutButton() const { return signOut_; }

    // 5 March 2026 as "5-Mar-2026" (the Arabic month name in Arabic), in local time.
    static QString statusDate(const QDateTime& date, bool english);

signals:
    void signOutRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::optional<QString> breadcrumb_;
    std::optional<QString> companyName_;
    bool signedIn_ = false;
    std::optional<QString> operatorName_;
    std::optional<FiscalPeriod> period_;
    QDateTime today_;

    QWidget* crumbBox_;
    StyledLabel* product_;
    StyledLabel* crumb_;
    StyledLabel* company_;
    EndAnchoredRow* right_;
    QWidget* operatorBox_;
    StyledLabel* operatorLabel_;
    QPushButton* signOut_;
    StyledLabel* periodLabel_;
    StyledLabel* todayLabel_;
};
