/*
 * Presents end-of-service figures through a section widget and one row widget per employee. The
 * section gathers currencies, ledgers and employees and holds the two ledger pickers. A row keeps
 * its own copies of one employee, the currency and the two ledger ids, all handed over at
 * construction. Both widgets override event and have a retranslate method of their own.
 */
#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/ledgers_table.h"
#include "features/hr/presentation/hr_context.h"

#include <QWidget>

#include <optional>
#include <vector>

class ChoiceBox;
class FormField;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// One employee's end-of-service figures as of now, with the button that books their accrual.
class EosbRow : public QWidget {
public:
    EosbRow(HrContext& hr, Employee employee, Currency currency, std::optional<std::int64_t> expenseLedgerId,
            std::optional<std::int64_t> liabilityLedgerId, QWidget* parent);

    QPushButton* postButton() const { return post_; }
    QString message() const { return message_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void post();
    void setPosting(bool posting);
    void setMessage(const QString& text);

    HrContext& hr_;
    Employee employee_;
    Currency currency_;
    // Either id may be empty. A row has no setter for them, so they come from whoever creates the
    // row.
    std::optional<std::int64_t> expenseLedgerId_;
    std::optional<std::int64_t> liabilityLedgerId_;
    bool posting_ = false;
    QString message_;
    // The child widgets have no default here, unlike the section's pointers below, so the
    // constructor has to set them.
    StyledLabel* headline_;
    StyledLabel* detail_;
    QPushButton* post_;
    StyledLabel* messageLabel_;
};

// The end-of-service figures of every active employee and the two ledgers accruals post to.
class EosbSection : public QWidget {
public:
    EosbSection(HrContext& hr, QWidget* parent);

    ChoiceBox* expensePicker() const { return expense_; }
    ChoiceBox* liabilityPicker() const { return liability_; }
    EosbRow* rowOf(std::int64_t employeeId) const;
    // The form starts as null, so a new section is not ready until the form has been built.
    bool isReady() const { return form_ != nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    void resolve();
    void showRows();
    // Gives the awards of the rows shown one width, the widest's.
    void lineUpAwards();
    void showLedgers();
    void retranslate();
    std::optional<std::int64_t> picked(const ChoiceBox* picker) const;

    HrContext& hr_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<Employee>> employees_;
    // Empty until a base currency has been found among the loaded ones.
    std::optional<Currency> base_;
    QVBoxLayout* layout_;
    QWidget* status_ = nullptr;
    QWidget* form_ = nullptr;
    StyledLabel* note_ = nullptr;
    FormField* expenseBox_ = nullptr;
    FormField* liabilityBox_ = nullptr;
    ChoiceBox* expense_ = nullptr;
    ChoiceBox* liability_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};
