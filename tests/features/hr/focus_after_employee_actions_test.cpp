/*
 * Drives the employee register through one long keyboard session and checks after each action
 * which widget holds the focus. The steps build on each other: the form creates Omar, his pay is
 * edited, then Huda and Omar are deactivated in turn until no row is left. Small predicates
 * describe the widget expected to have the focus, by row id and button name, and waits on the
 * section's rows and forms separate one action from the next. The texts typed and stored are
 * Arabic or English according to the test parameter.
 */
#include "data/hr/employee_repository.h"
#include "data/providers/company_scope.h"
#include "features/hr/presentation/employee_form.h"
#include "features/hr/presentation/employees_section.h"
#include "features/hr/presentation/hr_payroll_screen.h"
#include "support/confirm_by_keys.h"
#include "support/focus_after_actions.h"

// The employee register from the keyboard: an employee created, its pay edited, a deactivation
// cancelled and one confirmed, each leaving the keyboard where the user goes on.
TEST_P(FocusAfterActionsTest, TheEmployeeRegistersActionsHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    // Huda is stored before the tab opens, so the register already has a row when it loads. The
    // later steps count on her and Omar being the only rows.
    const std::int64_t huda = run_.context().activeCompany().scope()->employees().createEmployee(
        NewEmployee{.name = GetParam().arabic ? QStringLiteral("هدى") : QStringLiteral("Huda"),
                    .position = GetParam().arabic ? QStringLiteral("محاسبة") : QStringLiteral("Clerk"), .joinDate = QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
                    .pay = EmployeePay{.baseSalaryMinor = 500000}});
    auto* hr = openTab<HrPayrollScreen>(shell, WorkspaceTabType::hrPayroll);
    ASSERT_NE(hr, nullptr);
    // The employees section has to be the one the screen opens on; with another section current
    // the cast gives null and the test stops here.
    auto* employees = dynamic_cast<EmployeesSection*>(hr->currentSection());
    ASSERT_NE(employees, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return employees->isLoaded() && employees->rowOf(huda); }, 10000));
    // Builds a check that the focus is on the named button directly inside an accepted row. The
    // row's id is read from its object name: "employeeRow-" has 12 characters, so "employeeRow-7"
    // leaves "7". Everything is captured by value because the returned check is used after this
    // call has ended.
    const auto buttonOf = [employees](const char* action, const std::function<bool(std::int64_t)>& isRowOf) {
        return [employees, action, isRowOf](QWidget* focus) {
            const QString row = focus->parentWidget() ? focus->parentWidget()->objectName() : QString();
            return focus->objectName() == QLatin1String(action) && row.startsWith(QStringLiteral("employeeRow-")) &&
                   isRowOf(row.mid(12).toLongLong()) && employees->isAncestorOf(focus);
        };
    };
    const auto of = [](std::int64_t id) { return [id](std::int64_t row) { return row == id; }; };
    // Tabs to a row's button, found anew at each step: the rows are rebuilt whenever the data changes.
    const auto tabToRow = [&](std::int64_t id, const char* action) {
        // The focus is tested before each Tab, so a button that already has it needs no key press.
        // The limit of 80 ends the walk when the button is missing or cannot be reached.
        for (int i = 0; i < 80; ++i) {
            QWidget* row = employees->rowOf(id);
            if (QWidget* button = row ? row->findChild<QWidget*>(QLatin1String(action)) : nullptr; button && button->hasFocus()) return true;
            press(Qt::Key_Tab);
        }
        return false;
    };

    // A new employee: its name, position and basic salary, and Enter.
    ASSERT_TRUE(run_.tabTo(employees->newButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Employee"), named(QStringLiteral("name")));
    const QString omarName = GetParam().arabic ? QStringLiteral("عمر") : QStringLiteral("Omar");
    run_.typeText(omarName);
    press(Qt::Key_Tab);
    run_.typeText(GetParam().arabic ? QStringLiteral("سائق") : QStringLiteral("Driver"));
    ASSERT_TRUE(run_.tabTo(employees->newForm()->findChild<QWidget*>(QStringLiteral("basicSalary")))) << faults_.join(u'\n').toStdString();
    run_.typeText(QStringLiteral("6000"));
    press(Qt::Key_Return);
    // Zero stands for "not found yet"; the wait below fills in the id by looking the new name up
    // among the active employees.
    std::int64_t omar = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const Employee& employee : run_.context().activeCompany().scope()->employees().activeEmployees()) {
            if (employee.name == omarName) omar = employee.id;
        }
        // Saved, listed and form closed must all hold, since the focus is only worth checking once
        // the register has settled.
        return omar && employees->rowOf(omar) && !employees->newForm();
    }, 10000)) << faults_.join(u'\n').toStdString();
    expectFocusAfter(QStringLiteral("Enter on a new employee"), buttonOf("editPay", of(omar)));
    run_.shoot(picture(QStringLiteral("employee_created")));

    // Omar's pay edited and saved.
    ASSERT_TRUE(tabToRow(omar, "editPay")) << faults_.join(u'\n').toStdString();
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on Edit pay"), named(QStringLiteral("basicSalary")));
    // Selecting the whole field first makes 6500 replace the old amount instead of being typed
    // into it.
    press(Qt::Key_A, Qt::ControlModifier);
    run_.typeText(QStringLiteral("6500"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !employees->editForm(); }, 10000)) << faults_.join(u'\n').toStdString();
    expectFocusAfter(QStringLiteral("Enter on an employee's pay"), buttonOf("editPay", of(omar)));
    run_.shoot(picture(QStringLiteral("employee_pay_saved")));

    // Huda's deactivation asked, cancelled with Esc, then confirmed.
    ASSERT_TRUE(tabToRow(huda, "deactivate")) << faults_.join(u'\n').toStdString();
    // The answer is set up before Space opens the question, and the flag it returns tells when the
    // keys have been given.
    auto answered = answerNextConfirm(run_, {Qt::Key_Escape});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << faults_.join(u'\n').toStdString();
    expectFocusAfter(QStringLiteral("Esc on the deactivation"), buttonOf("deactivate", of(huda)));
    // No tabbing to the row here: the cancelled question should have left the focus on Huda's
    // button, so Space asks again at once.
    answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    press(Qt::Key_Space);
    // An answered question alone is not enough; the row must also have gone before the focus is
    // compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && !employees->rowOf(huda); }, 10000)) << faults_.join(u'\n').toStdString();
    // The same button on the row that took Huda's place.
    expectFocusAfter(QStringLiteral("Enter on Deactivate"), buttonOf("deactivate", of(omar)));
    run_.shoot(picture(QStringLiteral("employee_deactivated")));

    // The last employee deactivated: the keyboard goes to New Employee.
    ASSERT_TRUE(tabToRow(omar, "deactivate")) << faults_.join(u'\n').toStdString();
    answered = answerNextConfirm(run_, {Qt::Key_Tab, Qt::Key_Return});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered && !employees->rowOf(omar); }, 10000)) << faults_.join(u'\n').toStdString();
    // With no row left to match by id, the expected widget is compared by pointer.
    expectFocusAfter(QStringLiteral("Enter on Deactivate of the last employee"), [&](QWidget* focus) { return focus == employees->newButton(); });
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}
