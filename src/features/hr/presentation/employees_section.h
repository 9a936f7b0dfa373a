#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "features/hr/presentation/hr_context.h"

#include <QWidget>

#include <optional>
#include <vector>

class EmployeeForm;
class QPushButton;
class QVBoxLayout;

// The employee register: the active employees with their monthly pay, the form that adds one,
// the pay editor under an employee, and deactivation after a confirmation.
class EmployeesSection : public QWidget {
public:
    EmployeesSection(HrContext& hr, QWidget* parent);

    QPushButton* newButton() const { return new_; }
    EmployeeForm* newForm() const { return newForm_; }
    EmployeeForm* editForm() const { return editForm_; }
    // The shown row of an employee, holding its "Edit pay" and "Deactivate" buttons.
    QWidget* rowOf(std::int64_t employeeId) const;
    bool isLoaded() const { return employees_.isLoaded() && currencies_.isLoaded(); }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void toggleNewForm(std::optional<std::int64_t> created = std::nullopt);
    void toggleEdit(const Employee& employee);
    void confirmDeactivate(const Employee& employee);
    void showList();

    HrContext& hr_;
    WatchedValue<std::vector<Employee>> employees_;
    WatchedValue<std::vector<Currency>> currencies_;
    std::optional<Currency> base_;
    std::optional<std::int64_t> editingId_;
    bool isFormOpen_ = false;
    QPushButton* new_;
    QVBoxLayout* formSlot_;
    EmployeeForm* newForm_ = nullptr;
    EmployeeForm* editForm_ = nullptr;
    QVBoxLayout* list_;
    KeptRowFocus keptFocus_;
};
