#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/operators_table.h"

#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <vector>

class AddOperatorForm;
class AppContext;
class CompanyScope;
class OperatorRow;
class QVBoxLayout;
class StyledLabel;

// Where an owner keeps the company's operators: every operator, active or not, by id, with their
// role and state; what each role may do; and the form that adds an operator. Every change goes
// through the operator repository, which checks who may make it.
class ManageOperatorsScreen : public QWidget {
    Q_OBJECT

public:
    ManageOperatorsScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return operators_.isLoaded(); }
    bool hasFailed() const { return operators_.error() != nullptr; }
    // The rows in the order shown.
    QList<OperatorRow*> rows() const;
    OperatorRow* rowOf(std::int64_t operatorId) const;
    AddOperatorForm* addForm() const { return form_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void showOperators();
    void focusAddedRow();

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Operator>> operators_;
    // The rows stay across re-reads, so a row keeps its state while its operator changes.
    std::map<std::int64_t, OperatorRow*> rows_;
    bool isFocusPending_ = true;
    // The operator just added, whose row takes the keyboard once it is listed.
    std::optional<std::int64_t> addedId_;

    QWidget* column_;
    StyledLabel* title_;
    StyledLabel* explainer_;
    QWidget* status_;
    QVBoxLayout* list_;
    AddOperatorForm* form_;
};
