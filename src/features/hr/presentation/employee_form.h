/*
 * Declares a form widget whose mode is fixed at construction: with an employee it edits, without
 * one it creates. The owner passes a callback for the saved id and is expected to close the form
 * when it is called.
 */
#pragma once

#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "features/hr/presentation/hr_context.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class ChoiceBox;
class FormField;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class StyledLabel;

// Creates an employee, or edits an existing employee's pay and identity details. Checks what it
// can before calling the register and words the register's refusals itself.
class EmployeeForm : public QWidget {
public:
    // `onSaved` is told the id of the employee saved.
    EmployeeForm(HrContext& hr, Currency base, std::optional<Employee> editing, std::function<void(std::int64_t)> onSaved, QWidget* parent);

    bool isEditing() const { return editing_.has_value(); }
    QString message() const { return message_; }
    QPushButton* saveButton() const { return save_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void save();
    void setSaving(bool saving);
    void setMessage(const QString& text);
    void showCustomRates();
    QLineEdit* field(const char* name);

    // Held by reference, so the context must outlive the form; a submitted job also uses its
    // employee repository.
    HrContext& hr_;
    Currency base_;
    // Empty for a new employee. It is a copy, so later changes to the register do not show in an
    // open form.
    std::optional<Employee> editing_;
    std::function<void(std::int64_t)> onSaved_;
    // True from the moment a save is submitted until it fails.
    bool saving_ = false;
    QString message_;

    // The pointers down to joinDate_ stay null while editing.
    QWidget* identityRow_ = nullptr;
    FormField *nameBox_ = nullptr, *positionBox_ = nullptr, *joinBox_ = nullptr;
    QLineEdit *name_ = nullptr, *position_ = nullptr;
    QDateEdit* joinDate_ = nullptr;
    // From here on the widgets exist in both modes. They have no initial value, so nothing may
    // read them before the constructor has set them.
    FormField *basicBox_, *housingBox_, *otherBox_, *commissionBox_;
    QLineEdit *basic_, *housing_, *other_, *commission_;
    QCheckBox* inKind_;
    StyledLabel* inKindLabel_;
    FormField *gosiBox_, *gosiNumberBox_, *nationalIdBox_, *ibanBox_;
    ChoiceBox* gosi_;
    QLineEdit *gosiNumber_, *nationalId_, *iban_;
    QWidget* customRow_;
    FormField *employeeRateBox_, *employerRateBox_;
    QLineEdit *employeeRate_, *employerRate_;
    StyledLabel* customNote_;
    StyledLabel* messageLabel_;
    QPushButton* save_;
};
