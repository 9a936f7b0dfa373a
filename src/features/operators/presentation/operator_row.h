#pragma once

#include "data/db/tables/operators_table.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppContext;
class CompanyScope;
class ConfirmDialog;
class FormField;
class OperatorRepository;
class QBoxLayout;
class QComboBox;
class QPushButton;
class StyledLabel;

// One operator on the management screen: the name (marked on the user's own row), the state, the
// role drop-down and the Reset PIN and Deactivate or Reactivate buttons. A refused change is told
// in a snack bar and the drop-down shows the stored role again. The controls wait while a change
// of this row runs.
class OperatorRow : public QWidget {
    Q_OBJECT

public:
    OperatorRow(AppContext& context, CompanyScope& scope, const Operator& op, bool isOwn, QWidget* parent);

    // The operator as stored now; the controls follow it.
    void setOperator(const Operator& op, bool isOwn);
    const Operator& op() const { return op_; }
    bool isOwn() const { return isOwn_; }

    QString nameText() const;
    QString stateText() const;
    QComboBox* roleField() const { return role_; }
    QPushButton* resetPinButton() const { return resetPin_; }
    QPushButton* activeButton() const { return active_; }
    bool isBusy() const { return busy_; }
    int refusalCount() const { return refusals_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Action = std::function<void(const OperatorRepository& operators, std::int64_t actingId)>;

    void retranslate();
    void showStoredRole();
    void chooseRole(int index);
    void toggleActive();
    void runAction(Action action);
    void setBusy(bool busy);

    AppContext& context_;
    CompanyScope& scope_;
    Operator op_;
    bool isOwn_;
    bool busy_ = false;
    // The control of this row that held the keyboard when a change began, to have it back after.
    QPointer<QWidget> heldFocus_;
    int refusals_ = 0;

    QBoxLayout* line_;
    StyledLabel* name_;
    StyledLabel* state_;
    QComboBox* role_;
    FormField* roleBox_;
    QPushButton* resetPin_;
    QPushButton* active_;
};
