/*
 * Shows the employee list and manages the two forms that can open on it: one for a new employee
 * above the list, one for editing below the edited row. Currencies are read once for the base
 * currency, employees are watched, and each delivery ends in showList(), which rebuilds the rows.
 * toggleNewForm() and toggleEdit() open and close the forms and see that at most one is open. As
 * rows are thrown away on every rebuild, keptFocus_ carries the keyboard across it, and an open
 * edit form is lifted out first and put back under its row.
 */
#include "features/hr/presentation/employees_section.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/hr/employee_repository.h"
#include "data/hr/eosb_calculation_engine.h"
#include "data/hr/hr_lookups.h"
#include "data/providers/company_scope.h"
#include "data/rbac/access_guard.h"
#include "features/hr/presentation/employee_form.h"
#include "features/hr/presentation/hr_formats.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Decides whether rows get their edit and deactivate buttons. The role is read again at each
// showList(), so a changed role shows at the next rebuild.
bool mayChangePay(OperatorRole role) { return role == OperatorRole::manager || role == OperatorRole::owner; }

}  // namespace

// Creates three stacked areas: the button, a slot for the new-employee form, and the list. The
// slot is separate from list_, so clearing the list leaves a half-filled new form alone.
EmployeesSection::EmployeesSection(HrContext& hr, QWidget* parent) : QWidget(parent), hr_(hr) {
    setObjectName(QStringLiteral("employeesSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addStretch();
    new_ = new QPushButton(this);
    new_->setObjectName(QStringLiteral("newEmployeeButton"));
    new_->setAutoDefault(false);
    top->addWidget(new_);
    layout->addLayout(top);
    formSlot_ = new QVBoxLayout;
    layout->addLayout(formSlot_);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    layout->addLayout(list_);
    layout->addStretch();

    connect(new_, &QPushButton::clicked, this, [this] { toggleNewForm(); });
    const HrLookups& lookups = hr_.lookups;
    // Amounts cannot be formatted without the base currency, so rows wait for this result.
    // Employees may arrive before or after it; both callbacks call showList(), and the later one
    // brings up the rows.
    hr_.scope.database().submit<std::vector<Currency>>(
        this, [&lookups] { return lookups.currencies(); }, currencies_.onResult([this] {
            base_ = HrLookups::baseOf(*currencies_);
            showList();
        }),
        currencies_.onError([this] { showList(); }));
    hr_.employees.watchEmployees(this, employees_.onResult([this] { showList(); }), employees_.onError([this] { showList(); }));
    retranslate();
}

// Returns null when the employee has no row at the moment. The name has to match the one given in
// showList().
QWidget* EmployeesSection::rowOf(std::int64_t employeeId) const {
    return findChild<QWidget*>(QStringLiteral("employeeRow-%1").arg(employeeId));
}

namespace {

// Joins the row's object name and the control's, so employee 7's edit button is
// "employeeRow-7/editPay". Both parts must match the names set in showList().
QString rowControl(std::int64_t employeeId, const char* control) {
    return QStringLiteral("employeeRow-%1/%2").arg(employeeId).arg(QLatin1String(control));
}

}  // namespace

void EmployeesSection::toggleNewForm(std::optional<std::int64_t> created) {
    // A form closing under the keyboard gives it to the button that opened it, and on to the new
    // employee's row once the list shows it.
    const bool giveKeyboard = newForm_ && screen_parts::keyboardLeavesWith(this, newForm_);
    // Only a save passes an id. Closing with Cancel leaves nothing to expect, and the keyboard
    // stays on the button.
    if (created && giveKeyboard) keptFocus_.expect(rowControl(*created, "editPay"));
    // Closes whatever is open before perhaps opening a form, so the two forms are not shown
    // together.
    isFormOpen_ = !isFormOpen_;
    if (editForm_) {
        editForm_->deleteLater();
        editForm_ = nullptr;
        editingId_.reset();
    }
    if (newForm_) {
        // A successful save gets here from inside the form's own callback. deleteLater() keeps the
        // form, and the std::function being run, alive until control is back in the event loop.
        newForm_->deleteLater();
        newForm_ = nullptr;
    }
    if (isFormOpen_ && base_) {
        // The saved id comes back into this same method, which then finds the form open and closes
        // it.
        newForm_ = new EmployeeForm(hr_, *base_, std::nullopt, [this](std::int64_t created) { toggleNewForm(created); }, this);
        formSlot_->addWidget(newForm_);
        if (QWidget* first = newForm_->findChild<QWidget*>(QStringLiteral("name"))) first->setFocus();
    }
    // Needs the flipped isFormOpen_, which decides between "Cancel" and "New Employee".
    retranslate();
    if (giveKeyboard) new_->setFocus(Qt::OtherFocusReason);
    showList();
}

// Pressing the button of the employee being edited closes the form; another employee's button
// moves editing there. With 7 open, pressing 9 deletes the form for 7 and opens one for 9, and
// pressing 9 again just closes it. A successful save closes the form by the same route.
void EmployeesSection::toggleEdit(const Employee& employee) {
    // Must be read before editingId_ is reset below, or every press would count as opening.
    const bool wasThis = editingId_ == employee.id;
    // Closing, the form hands the keyboard back to the employee's "Edit pay", which the list
    // rebuilds: New Employee holds it meanwhile.
    if (editForm_ && screen_parts::keyboardLeavesWith(this, editForm_)) {
        new_->setFocus(Qt::OtherFocusReason);
        keptFocus_.expect(rowControl(employee.id, "editPay"));
    }
    if (editForm_) {
        editForm_->deleteLater();
        editForm_ = nullptr;
    }
    editingId_.reset();
    // The flag is set here, so this call can only close the new-employee form. editForm_ is
    // already null by then, so the call does not delete it twice.
    if (isFormOpen_) toggleNewForm();
    if (!wasThis && base_) {
        editingId_ = employee.id;
        editForm_ = new EmployeeForm(hr_, *base_, employee, [this, employee](std::int64_t) { toggleEdit(employee); }, this);
    }
    // The form has no place in a layout until showList() puts it under its row.
    showList();
    // showList() drops the form when its employee is no longer listed, hence the second test. The
    // edit form has no name field, so the keyboard starts in the basic salary.
    if (editForm_) {
        if (QWidget* first = editForm_->findChild<QWidget*>(QStringLiteral("basicSalary"))) first->setFocus();
    }
}

// Asks first, and any answer but Accepted changes nothing. A failure is shown as a passing notice,
// since the row has no message label.
void EmployeesSection::confirmDeactivate(const Employee& employee) {
    const AppLocalizations& l = AppLocalizations::require(this);
    ConfirmDialog dialog(l.text("They will no longer appear in the employee list or in new payroll runs. Past payroll runs and "
                                "their vouchers are kept.",
                                "لن يظهر بعد الآن في قائمة الموظفين ولا في مسيرات الرواتب الجديدة. تبقى مسيرات الرواتب السابقة ومستنداتها."),
                         l.text("Cancel", "إلغاء"), l.text("Deactivate", "إيقاف"), this);
    dialog.setObjectName(QStringLiteral("deactivateDialog"));
    // The name is isolated so that a Latin name in an Arabic title, or the reverse, does not pull
    // the question mark to the wrong side.
    dialog.setTitle(l.text("Deactivate ", "إيقاف ") + isolatedIn(l.language(), employee.name) + l.text("?", "؟"));
    if (dialog.exec() != QDialog::Accepted) return;
    const EmployeeRepository& employees = hr_.employees;
    const std::int64_t id = employee.id;
    // The repository call gives nothing back, so the job returns true to have a result. Success
    // does no redraw here; the list changes when the employee watch delivers again.
    hr_.scope.database().submit<bool>(
        this,
        [&employees, id] {
            employees.deactivate(id);
            return true;
        },
        [](bool) {}, [this](std::exception_ptr error) { hr_ui::snack(this, hr_ui::errorSentence(this, error)); });
}

// Rebuilds the list from the current values and picks one of three views: the error, the empty
// note, or the rows.
void EmployeesSection::showList() {
    keptFocus_.remember(this, new_);
    // A scope guard, so the keyboard is restored on the early returns as well as after the rows
    // are built.
    const auto refocus = qScopeGuard([this] { keptFocus_.restore(this, new_); });
    // The edit form must leave the layout before it is cleared, or it would go with the rows and
    // take the typed entries along.
    if (editForm_) {
        list_->removeWidget(editForm_);
        editForm_->setParent(this);
    }
    // A row may be the one whose button asked for this.
    hr_ui::clearLayout(list_);
    const AppLocalizations& l = AppLocalizations::require(this);
    if (employees_.error()) {
        list_->addWidget(new ErrorState(employees_.error(), this));
        return;
    }
    if (!employees_.isLoaded() || employees_->empty() || !base_) {
        auto* empty = new StyledLabel(l.text("No employees yet", "لا يوجد موظفون بعد"), TextStyles::secondary(), this);
        empty->setObjectName(QStringLiteral("noEmployees"));
        empty->setAlignment(Qt::AlignCenter);
        list_->addWidget(empty);
        return;
    }
    // Read once for the whole rebuild, so all rows agree on whether they carry buttons.
    const bool canChange = mayChangePay(hr_.scope.accessGuard().role());
    bool editedStillListed = false;
    for (const Employee& employee : *employees_) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("employeeRow-%1").arg(employee.id));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(employee.name, TextStyles::bodyStrong(), row));
        texts->addWidget(new StyledLabel(isolatedIn(l.language(), employee.position) + QStringLiteral(" · ") + gosiCategoryLabel(l.language(), employee.gosiCategory),
                                         TextStyles::secondary(), row));
        rowLayout->addLayout(texts, 1);
        auto* pay = new QVBoxLayout;
        pay->setSpacing(2);
        const QString monthly = hr_formats::money(EosbCalculationEngine::monthlyWageMinor(employee), *base_);
        auto* payLabel = new StyledLabel(l.text(monthly + QStringLiteral(" a month"), monthly + QStringLiteral(" شهرياً")), TextStyles::body(), row);
        payLabel->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        pay->addWidget(payLabel);
        // Tests whether a rate is set, not its value, so a stored rate of zero still gets its
        // line.
        if (employee.commissionRatePercent) {
            const QString rate = hr_formats::rateDecimal(*employee.commissionRatePercent);
            auto* commission = new StyledLabel(l.text(rate + QStringLiteral("% commission"), QStringLiteral("عمولة ") + rate + u'%'),
                                               TextStyles::labelMedium(), row);
            commission->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            pay->addWidget(commission);
        }
        rowLayout->addLayout(pay);
        if (canChange) {
            auto* edit = new QPushButton(row);
            edit->setObjectName(QStringLiteral("editPay"));
            // Drawn marks: the pencil and barred-circle characters came out as faint specks.
            const QColor ink = AppTheme::of(this).scheme().primary;
            edit->setIcon(shellIcon(ShellIcon::edit, ink));
            edit->setToolTip(l.text("Edit pay", "تعديل الأجر"));
            edit->setAccessibleName(edit->toolTip());
            // The lambda keeps its own copy of the employee, so it does not depend on employees_
            // staying unchanged until the click.
            connect(edit, &QPushButton::clicked, this, [this, employee] { toggleEdit(employee); });
            auto* deactivate = new QPushButton(row);
            deactivate->setObjectName(QStringLiteral("deactivate"));
            deactivate->setIcon(shellIcon(ShellIcon::deactivate, ink));
            deactivate->setToolTip(l.text("Deactivate", "إيقاف"));
            deactivate->setAccessibleName(deactivate->toolTip());
            connect(deactivate, &QPushButton::clicked, this, [this, employee] { confirmDeactivate(employee); });
            for (QPushButton* button : {edit, deactivate}) {
                button->setAutoDefault(false);
                hr_ui::setVariant(button, "text");
                rowLayout->addWidget(button);
            }
        }
        list_->addWidget(row);
        // Puts the form directly below its row. A child created after its parent is on screen
        // starts hidden, hence show().
        if (editForm_ && editingId_ == employee.id) {
            list_->addWidget(editForm_);
            editForm_->show();
            editedStillListed = true;
        }
    }
    // The edited employee has left the list, for example by being deactivated, so the form has no
    // row to stand under and is closed.
    if (editForm_ && !editedStillListed) {
        editForm_->deleteLater();
        editForm_ = nullptr;
        editingId_.reset();
    }
}

void EmployeesSection::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    new_->setText(isFormOpen_ ? l.text("Cancel", "إلغاء") : l.text("New Employee", "موظف جديد"));
    new_->setIcon(QIcon());
    // Offering a new employee it is the section's main action, filled as on the sibling screens;
    // reading Cancel above the form's own Save it steps back to the quiet look, keeping the filled
    // height so the list below does not move.
    const bool wasFilled = new_->property("variant").toString().isEmpty();
    // If the filled button is 36 pixels high, 36 becomes its minimum when it turns into Cancel. A
    // repeat call while the form is open finds the quiet look and reads 36 back from the minimum,
    // instead of measuring the lower button.
    const int filledHeight = wasFilled ? new_->sizeHint().height() : new_->minimumHeight();
    hr_ui::setVariant(new_, isFormOpen_ ? "text" : "");
    if (isFormOpen_) new_->setMinimumHeight(filledHeight);
}

// Rows hold finished texts and icon colours from the time they were built, so a change of language
// or theme needs a rebuild as well as a new button text.
bool EmployeesSection::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showList();
    }
    return QWidget::event(event);
}
