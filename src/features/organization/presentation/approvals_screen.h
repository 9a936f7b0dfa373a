#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/approval_requests_table.h"
#include "data/db/tables/approval_thresholds_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/operators_table.h"

#include <QWidget>

#include <vector>

class AppContext;
class CompanyScope;
class QVBoxLayout;
class StyledLabel;

// The vouchers held for approval, each a card on which a manager or owner approves or rejects it
// with a comment, and the approval threshold of each voucher type with a form that sets one. What
// an operator may decide is the approval workflow's to rule; the cards show its refusals.
class ApprovalsScreen : public QWidget {
    Q_OBJECT

public:
    ApprovalsScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~ApprovalsScreen() override;

    bool isLoaded() const { return currencies_.isLoaded() && pending_.isLoaded() && thresholds_.isLoaded(); }
    // The pending request cards ("request-<id>"), oldest first.
    std::vector<QWidget*> cards() const;
    // Each threshold as its title and line, in order.
    QStringList thresholdTexts() const;
    QWidget* thresholdForm() const { return form_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    QWidget* card(const ApprovalRequest& request, const Currency& base);
    void decide(const ApprovalRequest& request, bool approve, QWidget* card);
    QWidget* buildForm();
    void saveThreshold();
    // The form's first field, where the keyboard goes once no card is left; none before the form is built.
    QWidget* voucherTypeField() const;

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<ApprovalRequest>> pending_;
    WatchedValue<std::vector<ApprovalThreshold>> thresholds_;
    WatchedValue<std::vector<Operator>> operators_;
    QVBoxLayout* column_;
    QWidget* form_ = nullptr;
    // Where the keyboard works among the cards, so a rebuild gives it back to the same button of
    // the same card, or of the card that takes its place; to the form below once none is left.
    KeptRowFocus keptFocus_;
};
