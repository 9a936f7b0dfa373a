/*
 * Drives the HR and payroll screen the way an operator would, mostly by key presses, and checks
 * both what is drawn and what lands in the database. A fixture builds a company with the ledgers a
 * run can post to, and its helpers find sections, fill fields, answer dialogs and sample pixels.
 * Screen tests call open() first and then reach sections through section<>(), waiting on
 * conditions instead of sleeping, because saving and reloading may finish in a later turn of the
 * event loop. Payslip tests skip the screen and show the dialog directly over a window dressed in
 * a theme and a language. A last test checks the text and number conversions on their own.
 */
#include "features/hr/presentation/hr_payroll_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/hr/employee_repository.h"
#include "data/hr/payroll_repository.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/hr/presentation/eosb_section.h"
#include "features/hr/presentation/employee_form.h"
#include "features/hr/presentation/employees_section.h"
#include "features/hr/presentation/hr_formats.h"
#include "features/hr/presentation/payroll_section.h"
#include "features/hr/presentation/payslip.h"
#include "features/reports/report_layout_checks.h"
#include "support/drawn_icon_button.h"
#include "support/keyboard_scrolling.h"
#include "support/shows_whole.h"
#include "support/test_app_window.h"
#include "support/test_ui_scope.h"
#include "support/visual_order.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// The screen on its own in a window of the test's, over a company opened by the application with
// an owner signed in. Days are those of the window's clock: 15 June 2025.
class HrPayrollScreenTest : public ::testing::Test {
protected:
    // Order matters here: the company must be active before scope() can be used, and the operator,
    // ledgers and profile all go through that scope. Each test gets its own fixture, so the
    // register starts without employees.
    HrPayrollScreenTest() {
        // Opened as the gateway would, with its fiscal year, so postings are dated inside it.
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 0));
        const QDateTime last(QDate(2025, 12, 31), QTime(0, 0));
        // The new company comes back with its database, which release() hands over to the shared
        // pointer below, so from then on the active company's copy of the pointer keeps it open.
        // The same two dates serve the company and its fiscal period, which keeps June 2025 inside
        // the year.
        CreatedCompany created = app_.context().companies().createCompany(QStringLiteral("Acme"), "SAR", "SAR", first, last, std::nullopt);
        app_.context().activeCompany().setActive(created.companyId, QStringLiteral("Acme"),
                                                 std::shared_ptr<AppDatabase>(created.database.release()), FiscalPeriod{first, last},
                                                 created.fiscalYearId);
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Nora"), QStringLiteral("2468"));
        app_.context().operatorSession().signIn(owner_);
        // Reads the first row without checking for one, so a name passed here must be a ledger
        // group that already exists in the new company.
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        // All seven ledgers share the company's one selected currency, the same row the payslip
        // and run tests pick up later.
        const std::int64_t currency = db().currencies().selectOne()->id;
        // The tests choose these ledgers by their exact text in the drop-downs or by name in SQL,
        // so renaming one here means renaming it there too. The second item of each pair is the
        // ledger group it is filed under.
        for (const auto& [name, groupName] : std::vector<std::pair<const char*, const char*>>{
                 {"Salaries", "Expenses"}, {"Salaries payable", "Liabilities"}, {"GOSI expense", "Expenses"},
                 {"GOSI payable", "Liabilities"}, {"Staff advances", "Assets"}, {"EOSB expense", "Expenses"}, {"EOSB liability", "Liabilities"}}) {
            db().ledgers().insert(LedgersCompanion::insert(QString::fromUtf8(name), group(groupName), currency));
        }
        // The employer's bank and establishment details are stored before any test opens the
        // screen, so they are in place when the first test exports a wages file.
        auto profile = CompanyProfileCompanion::insert();
        profile.wpsBankCode = QStringLiteral("rjhi");
        profile.wpsEstablishmentId = QStringLiteral("7001234");
        profile.bankIban = QStringLiteral("SA4420000001234567891234");
        profile.molEstablishmentId = QStringLiteral("9-123456");
        db().companyProfile().insert(profile);
    }

    // Dereferences the active company's scope without a check, so it is usable only after
    // setActive() has run in the constructor.
    CompanyScope& scope() { return *app_.context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }

    // Builds a fresh window and screen and stores them in window_ and screen_, replacing those of
    // an earlier call. Pointers to widgets of the previous window are invalid afterwards. A test
    // that calls this in a loop must fetch its sections again in every round.
    HrPayrollScreen* open(AppTheme theme = AppTheme::light(), QLocale locale = QLocale(QLocale::English)) {
        window_ = TestUiScope::dressed(std::move(theme), locale, QSize(1100, 820));
        screen_ = new HrPayrollScreen(app_.context(), scope(), window_.get());
        window_->layout()->addWidget(screen_);
        // Stands in for the system's save dialog, which a test could not answer. It records the
        // name the screen suggests and then returns savePath_; while that is unset the answer is
        // nullopt, which plays the part of a cancelled dialog.
        screen_->setSaveAsDialog([this](const QString& name, const QString& extension) -> std::optional<QString> {
            offeredName_ = name;
            if (!savePath_) return std::nullopt;
            return *savePath_;
        });
        window_->show();
        window_->activateWindow();
        // Key presses and focus checks depend on an active window, so a window that never becomes
        // active is reported here and not as a puzzling failure further on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return screen_;
    }

    // Waits until the screen's current section is of the requested type, which lets a caller press
    // a segment button and ask for its section straight away. On a timeout it records a failure
    // and returns null, and the test carries on with that null.
    template <class Section>
    Section* section() {
        Section* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = dynamic_cast<Section*>(screen_->currentSection())) != nullptr; }));
        return found;
    }
    // Polls for a named child that exists and is visible, for up to five seconds. The lookup is
    // repeated on each poll because a section may still be creating its rows. The name is printed
    // on failure, since several names are built from ids at run time.
    template <class W>
    W* child(QWidget* parent, const QString& name) {
        W* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = parent->findChild<W*>(name)) != nullptr && found->isVisible(); }, 5000))
            << name.toStdString();
        return found;
    }
    // The text of the shown label that names `field` and sits above it, or nothing.
    static QString captionAbove(QWidget* field) {
        // Goes by the buddy link and by geometry together, so a caption that exists but sits
        // beside the field, or is hidden, does not count. Both rectangles are mapped to the window
        // first, because label and field may have different parents.
        for (QLabel* label : field->window()->findChildren<QLabel*>()) {
            if (label->buddy() != field || !label->isVisible()) continue;
            const QRect caption(label->mapTo(field->window(), QPoint(0, 0)), label->size());
            const QRect box(field->mapTo(field->window(), QPoint(0, 0)), field->size());
            // Above means the caption's last pixel row lies over the field's first one, and the
            // two must overlap sideways. A caption spanning x 20 to 120 matches a field spanning x
            // 100 to 300, but not one that starts at x 130.
            if (caption.bottom() < box.top() && caption.left() < box.right() && box.left() < caption.right()) return label->text();
        }
        return QString();
    }
    // Presses a button from the keyboard: focus, then the space bar.
    static void press(QAbstractButton* button) {
        // A fatal assertion in a helper leaves only the helper, so after a null button the test
        // itself goes on to its next step.
        ASSERT_NE(button, nullptr);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Replaces the field's content: select all, Backspace, then the new text. Passing an empty
    // string therefore clears the field, which the bad input test uses to put an empty starting
    // value back.
    static void type(QWidget* parent, const QString& field, const QString& text) {
        auto* edit = parent->findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeInto(edit, text);
    }
    // Picks the entry of a drop-down with this text from the keyboard.
    static void pick(QComboBox* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Alt+Down opens the list of a combo box. The arrow keys below go to the list's view, so
        // the popup has to be visible before they are sent.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // The walk starts at the highlighted row and keeps its own count, one key press for one
        // row. With nothing highlighted the row is -1, so reaching row 1 takes two presses of
        // Down. This holds as long as no entry of the list is skipped by the arrow keys.
        int row = box->view()->currentIndex().row();
        while (row != target) {
            QTest::keyClick(box->view(), row < target ? Qt::Key_Down : Qt::Key_Up);
            row += row < target ? 1 : -1;
        }
        // Return commits the highlighted entry. The wait that follows compares the box's text, so
        // a walk that stopped on the wrong row fails here and not in a later posting.
        QTest::keyClick(box->view(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->currentText() == text; }));
    }
    // Answers the next modal dialog of type D once it shows, by `act`.
    template <class D>
    void whenShown(std::function<void(D*)> act) {
        // Must be called before the press that opens the dialog. A modal dialog runs its own event
        // loop inside that press, so the answer has to be queued already; the zero timer fires in
        // that loop. The action is copied into the timer, while whatever it captured by reference
        // must still exist when it runs.
        QTimer::singleShot(0, [act] {
            D* dialog = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                // The dialog's pointer is not known to the caller, so it is searched for among the
                // application's top level windows by type. A hidden one of the same type is passed
                // over.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if ((dialog = dynamic_cast<D*>(w)) && dialog->isVisible()) return true;
                }
                return false;
            });
            ASSERT_TRUE(shown);
            QApplication::setActiveWindow(dialog);
            act(dialog);
        });
    }
    // Whether `button` is drawn filled with the theme's primary colour, as a section's main action is.
    static bool filledWithPrimary(QPushButton* button) {
        // Handles pending events first, so that a change of style made by the last key press has
        // taken effect before the button is grabbed.
        QApplication::processEvents();
        const QColor primary = AppTheme::of(button).scheme().primary;
        const QImage drawn = button->grab().toImage();
        // Samples halfway across and four pixels below the top edge, where the fill shows above
        // the caption. The point is multiplied by the pixel ratio because the grabbed image is in
        // device pixels: at a ratio of 2, a button 120 wide is read at (120, 8).
        const QColor ground = drawn.pixelColor(QPoint(button->width() / 2, 4) * drawn.devicePixelRatio());
        // Adds up the differences of the three channels and allows a little play for rendering. A
        // ground that is off by 5, 6 and 4 gives 15 and passes; one off by 10 in every channel
        // gives 30 and fails.
        return std::abs(ground.red() - primary.red()) + std::abs(ground.green() - primary.green()) + std::abs(ground.blue() - primary.blue()) < 24;
    }
    // The notice currently shown by the window's messenger; the tests read an empty string as no
    // notice.
    QString snack() { return window_->messenger()->currentText(); }
    // A table name cannot be a bound SQL parameter, so it is pasted into the statement. Pass only
    // literal table names.
    std::int64_t count(const char* table) {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }
    void shoot(const QString& name) { app_.shoot(name, window_.get()); }

    // A June payslip with every item a payslip can carry: earnings, deductions (negative amounts),
    // the employer's GOSI share and wage, then the GOSI number and the IBAN, which are no amounts.
    struct FullPayslip {
        PayrollRun run;
        PayrollRunLine line;
        Employee employee;
        Currency currency;
    };
    FullPayslip fullPayslip() {
        // The figures are in minor units and add up, so a change to one needs the others adjusted.
        // Gross is 800000 + 200000 + 50000 + 12550 = 1062550. Net is gross less the employee's
        // 97500 and the other 25000, which is 940050; the employer's 117500 is not taken off.
        FullPayslip p;
        p.run.periodLabel = QStringLiteral("2025-06");
        p.run.periodStart = QDateTime(QDate(2025, 6, 1), QTime(0, 0));
        p.run.periodEnd = QDateTime(QDate(2025, 6, 30), QTime(0, 0));
        p.line.baseSalaryMinor = 800000;
        p.line.housingMinor = 200000;
        p.line.otherAllowancesMinor = 50000;
        p.line.commissionMinor = 12550;
        p.line.grossPayMinor = 1062550;
        // The base is basic salary plus housing, 800000 + 200000. The employee's share below is
        // 9.75 percent of it and the employer's 11.75 percent.
        p.line.gosiBaseMinor = 1000000;
        p.line.gosiEmployeeMinor = 97500;
        p.line.gosiEmployerMinor = 117500;
        p.line.otherDeductionsMinor = 25000;
        p.line.netPayMinor = BigInt(940050);
        p.employee.gosiNumber = QStringLiteral("1234567890");
        p.employee.iban = QStringLiteral("SA0380000000608010167519");
        p.currency = *db().currencies().selectOne();
        return p;
    }
    // One combination of theme and language. The name is used in failure traces and in the names
    // of the screenshots, so it must be different for every entry.
    struct PayslipLook {
        const char* name;
        AppTheme theme;
        QLocale locale;
    };
    inline static const PayslipLook kPayslipLooks[] = {{"en-light", AppTheme::light(), QLocale(QLocale::English)},
                                                       {"en-dark", AppTheme::dark(), QLocale(QLocale::English)},
                                                       {"ar-light", AppTheme::light(), QLocale(QLocale::Arabic)},
                                                       {"ar-dark", AppTheme::dark(), QLocale(QLocale::Arabic)}};
    // The full payslip's dialog, `height` px tall, shown over a window dressed in `look`, the
    // employee named in its language.
    std::unique_ptr<PayslipDialog> showPayslip(HrContext& hr, const FullPayslip& payslip, const PayslipLook& look, int height) {
        // Replacing window_ destroys the window of the round before, so a dialog shown over that
        // one must be gone first. The callers see to it by holding the returned dialog in a
        // variable local to the loop body.
        window_ = TestUiScope::dressed(look.theme, look.locale, QSize(1100, 820));
        window_->show();
        // Works on a copy, so the shared payslip keeps its unnamed employee and the next look can
        // set the name in its own language.
        Employee omar = payslip.employee;
        omar.name = look.locale.language() == QLocale::Arabic ? QStringLiteral("عمر الفارس") : QStringLiteral("Omar");
        auto dialog = std::make_unique<PayslipDialog>(hr, payslip.run, payslip.line, omar, payslip.currency, window_.get());
        // Keeps the width the dialog chose for itself and overrides only its height. The callers
        // pass 280 to force the rows to scroll and 900 to have them all in view.
        dialog->resize(dialog->width(), height);
        dialog->show();
        return dialog;
    }

    // Declared before the window, and so destroyed after it: members go in reverse order, and the
    // widgets still refer to this context, its scope and its database.
    TestAppWindow app_;
    std::int64_t owner_ = 0;
    std::unique_ptr<TestUiScope> window_;
    // Not owned here. The screen sits in window_ and goes with it, so after window_.reset() this
    // pointer must not be used until open() sets it again.
    HrPayrollScreen* screen_ = nullptr;
    // While empty, the save dialog answers as cancelled. The first test relies on that and sets a
    // path only for its second export.
    std::optional<QString> savePath_;
    // The name the screen last suggested for a file. Waiting on it shows that the export got as
    // far as the dialog, even when the dialog was cancelled.
    QString offeredName_;
    TempFolders files_;
};

// One long run on purpose-built state: the payslip, wages file and accrual all use the employee
// saved in the first part, and the accrual comes after the payroll voucher. Moving a part changes
// what the later ones find.
TEST_F(HrPayrollScreenTest, AManagerKeepsTheRegisterRunsPayrollAndBooksTheAccrualFromTheKeyboard) {
    open();
    auto* employees = section<EmployeesSection>();
    EXPECT_TRUE(child<QWidget>(employees, QStringLiteral("noEmployees")));
    EXPECT_TRUE(filledWithPrimary(employees->newButton()));

    // Create: a refused IBAN first gets its own sentence, then the corrected one saves.
    press(employees->newButton());
    EmployeeForm* form = employees->newForm();
    ASSERT_NE(form, nullptr);
    type(form, QStringLiteral("name"), QStringLiteral("Omar"));
    type(form, QStringLiteral("position"), QStringLiteral("Cashier"));
    // The join date starts at today; its year is typed over.
    auto* joined = form->findChild<QDateEdit*>(QStringLiteral("joinDate"));
    EXPECT_EQ(joined->date(), QDate(2025, 6, 15));
    // Focus given as if by Tab puts the typing on the first part of the date, which has to be the
    // year for this step to work. The four digits replace the year alone, so 15 June stays as it
    // was.
    joined->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(joined, QStringLiteral("2020"));
    EXPECT_EQ(joined->date(), QDate(2020, 6, 15));
    type(form, QStringLiteral("basicSalary"), QStringLiteral("8000"));
    type(form, QStringLiteral("housingAllowance"), QStringLiteral("2000"));
    type(form, QStringLiteral("commission"), QStringLiteral("5"));
    pick(form->findChild<QComboBox*>(QStringLiteral("gosiCategory")), QStringLiteral("Saudi, contributing before 3 July 2024"));
    type(form, QStringLiteral("nationalId"), QStringLiteral("1012345678"));
    // This number has the right shape, SA and 22 digits. It differs from the one that saves below
    // only in its check digits, 04 against 03, so the refusal proves that the checksum is verified
    // and not just the length.
    type(form, QStringLiteral("iban"), QStringLiteral("SA04 8000 0000 6080 1016 7519"));
    QTest::keyClick(form->findChild<QLineEdit*>(QStringLiteral("iban")), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->message().isEmpty(); }, 10000));
    EXPECT_EQ(form->message(), QStringLiteral("Enter a Saudi IBAN: SA followed by 22 digits."));
    // A refused form must leave nothing behind; counting the rows catches a save that writes first
    // and complains afterwards.
    EXPECT_EQ(count("employees"), 0);
    shoot(QStringLiteral("hr-employee-form-refused-en-light"));
    // Typed in lower case and in groups of four, as people copy it. The check on the stored value
    // further down expects capitals and no spaces.
    type(form, QStringLiteral("iban"), QStringLiteral("sa03 8000 0000 6080 1016 7519"));
    QTest::keyClick(form->findChild<QLineEdit*>(QStringLiteral("iban")), Qt::Key_Return);
    // Waits for both ends of the save: the row in the table and the closed form. The row alone
    // could appear while the form is still up, and the next press of the button is meant to open a
    // new form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("employees") == 1 && employees->newForm() == nullptr; }, 10000));
    const std::int64_t omar = db().employees().selectOne()->id;
    EXPECT_EQ(db().employees().selectOne()->iban, QStringLiteral("SA0380000000608010167519"));

    // A second employee, without identity details.
    press(employees->newButton());
    form = employees->newForm();
    type(form, QStringLiteral("name"), QStringLiteral("Huda"));
    type(form, QStringLiteral("position"), QStringLiteral("Driver"));
    type(form, QStringLiteral("basicSalary"), QStringLiteral("4000"));
    press(form->saveButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("employees") == 2; }, 10000));
    // The highest id belongs to the row just inserted. The register is refreshed separately from
    // the write, so the row on screen gets its own wait on the next line.
    const std::int64_t huda = db().employees().select(QStringLiteral("ORDER BY id DESC")).front().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return employees->rowOf(huda) != nullptr; }, 10000));
    EXPECT_TRUE(filledWithPrimary(employees->newButton())) << "filled again once the form closes";
    shoot(QStringLiteral("hr-employees-en-light"));
    // Each row's actions are drawn marks, as clear as the program's other icon buttons.
    for (const std::int64_t id : {omar, huda}) {
        for (const char* action : {"editPay", "deactivate"}) {
            EXPECT_TRUE(isDrawnIconButton(employees->rowOf(id)->findChild<QPushButton*>(QString::fromLatin1(action))));
        }
    }

    // Edit pay.
    press(employees->rowOf(omar)->findChild<QPushButton*>(QStringLiteral("editPay")));
    ASSERT_NE(employees->editForm(), nullptr);
    // The two fields are filled in different styles: an amount drops a zero fraction and shows
    // 8000, while the commission percentage keeps one decimal and shows 5.0.
    EXPECT_EQ(employees->editForm()->findChild<QLineEdit*>(QStringLiteral("basicSalary"))->text(), QStringLiteral("8000"));
    EXPECT_EQ(employees->editForm()->findChild<QLineEdit*>(QStringLiteral("commission"))->text(), QStringLiteral("5.0"));
    type(employees->editForm(), QStringLiteral("basicSalary"), QStringLiteral("9000.50"));
    shoot(QStringLiteral("hr-employee-edit-en-light"));
    press(employees->editForm()->saveButton());
    // Read back in minor units: 9000.50 typed becomes 900050. Polling the table instead of the
    // form shows that the change was stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return db().employees().selectOne(QStringLiteral("WHERE id = ?"), {omar})->baseSalaryMinor == 900050; }, 10000));

    // Deactivate after the confirmation.
    whenShown<ConfirmDialog>([](ConfirmDialog* dialog) {
        // Focus on Cancel means a space bar pressed too early leaves the employee in place. The
        // test therefore has to press the confirm button explicitly.
        EXPECT_EQ(dialog->focusWidget(), dialog->cancelButton()) << "deactivation starts on Cancel";
        // The question is the dialog's bold title, above what it explains.
        EXPECT_TRUE(dialog->titleLabel()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Deactivate Huda?"));
        EXPECT_FALSE(dialog->message().contains(QStringLiteral("Deactivate"))) << dialog->message().toStdString();
        press(dialog->confirmButton());
    });
    press(employees->rowOf(huda)->findChild<QPushButton*>(QStringLiteral("deactivate")));
    // Leaving the register does not delete the employee. The row vanishes from the screen, while
    // the record stays in the table with its active flag cleared, as the next check reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return employees->rowOf(huda) == nullptr; }, 10000));
    EXPECT_FALSE(db().employees().selectOne(QStringLiteral("WHERE id = ?"), {huda})->isActive);

    // Run payroll for June with a deduction.
    press(screen_->segmentButton(HrPayrollScreen::Section::payroll));
    auto* payroll = section<PayrollSection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->isReady(); }, 10000));
    // The period defaults to the whole calendar month of the window's clock, so 15 June gives the
    // 1st to the 30th.
    EXPECT_EQ(payroll->startField()->date(), QDate(2025, 6, 1));
    EXPECT_EQ(payroll->endField()->date(), QDate(2025, 6, 30));
    // The refusals come in a fixed order as the form is filled: first label and employees, then
    // the two salary ledgers, then the two GOSI ledgers. Each press here supplies just enough to
    // reach the next one.
    press(payroll->runButton());
    EXPECT_EQ(payroll->message(), QStringLiteral("A period label and at least one employee are required"));
    typeInto(payroll->labelField(), QStringLiteral("2025-06"));
    press(payroll->includeBox(omar));
    // The deduction field is shown only for an employee who is included, so the box has to be
    // ticked before the amount can be typed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->deductionField(omar)->isVisible(); }));
    typeInto(payroll->deductionField(omar), QStringLiteral("250"));
    EXPECT_EQ(captionAbove(payroll->deductionField(omar)), QStringLiteral("Other deduction")) << "the filled amount keeps its name";
    press(payroll->runButton());
    EXPECT_EQ(payroll->message(), QStringLiteral("Select both the Salary Expense and Salary Payable ledgers"));
    // The pickers are addressed by position: 0 salary expense, 1 salary payable, 2 GOSI expense, 3
    // GOSI payable, 4 staff advances. A new picker placed among them shifts these numbers.
    pick(payroll->ledgerPicker(0), QStringLiteral("Salaries"));
    pick(payroll->ledgerPicker(1), QStringLiteral("Salaries payable"));
    press(payroll->runButton());
    // Any text ends this wait, so it works only because choosing the salary ledgers has already
    // cleared the earlier refusal. If the old sentence stayed, the comparison below would read
    // that one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !payroll->message().isEmpty(); }, 10000));
    EXPECT_EQ(payroll->message(), QStringLiteral("Choose the GOSI expense and GOSI payable ledgers."));
    pick(payroll->ledgerPicker(2), QStringLiteral("GOSI expense"));
    pick(payroll->ledgerPicker(3), QStringLiteral("GOSI payable"));
    pick(payroll->ledgerPicker(4), QStringLiteral("Staff advances"));
    EXPECT_EQ(payroll->message(), QString()) << "the refusal goes once the ledgers it asks for are chosen";
    shoot(QStringLiteral("hr-payroll-form-en-light"));
    press(payroll->runButton());
    // The label field empties once a run has gone through, so the wait covers the stored run and
    // the reset form. On a timeout the form's own message is printed, which tells why the run was
    // refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("payroll_runs") == 1 && payroll->labelField()->text().isEmpty(); }, 10000))
        << payroll->message().toStdString();
    EXPECT_EQ(payroll->message(), QString());
    const PayrollRun run = *db().payrollRuns().selectOne();
    ASSERT_TRUE(run.resultingVoucherId.has_value());
    QLabel* state = child<QLabel>(payroll, QStringLiteral("runState-%1").arg(run.id));
    EXPECT_EQ(state->text(), QStringLiteral("Posted as voucher #%1").arg(*run.resultingVoucherId));
    // The 250 typed into the deduction field is kept on the run's line in minor units, as 25000.
    EXPECT_EQ(db().payrollRunLines().selectOne()->otherDeductionsMinor, 25000);

    // Open the run and its payslip.
    press(child<QPushButton>(payroll, QStringLiteral("openRun-%1").arg(run.id)));
    QPushButton* payslip = child<QPushButton>(payroll, QStringLiteral("payslip-%1").arg(omar));
    // Filled in from inside the dialog's callback, because the dialog is closed again before the
    // expectations below are evaluated.
    ReportTable shown;
    // The two starting values differ on purpose: if neither label is found, -1 and -2 are unequal
    // and the comparison of the insets fails instead of passing on nothing. The band's -1 fails
    // its lower bound in the same way.
    int titleInset = -1;
    int rowInset = -2;
    int bandOverExports = -1;
    // Queued before the payslip button is pressed. That press returns after Escape has closed the
    // dialog, so the measurements taken here are complete when the checks after it run.
    whenShown<PayslipDialog>([this, &shown, &titleInset, &rowInset, &bandOverExports](PayslipDialog* dialog) {
        shown = dialog->table();
        // The dialog is as tall as what it shows: Close follows the export buttons, no empty band between.
        auto* exports = dialog->findChild<ReportExportToolbar*>();
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("closePayslip"));
        // Top of Close minus the bottom of the export buttons, in the dialog's coordinates.
        // Buttons starting at y 500 and 40 high, with Close at 552, leave a band of 12.
        if (exports && close) bandOverExports = close->mapTo(dialog, QPoint(0, 0)).y() - exports->mapTo(dialog, QPoint(0, exports->height())).y();
        // The title starts where the rows under it start.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == shown.title) titleInset = label->mapTo(dialog, QPoint(0, 0)).x();
            if (!shown.rows.empty() && label->text() == shown.rows.front().at(0)) rowInset = label->mapTo(dialog, QPoint(0, 0)).x();
        }
        app_.shoot(QStringLiteral("hr-payslip-en-light"), dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    press(payslip);
    EXPECT_EQ(shown.title, QStringLiteral("Payslip: Omar"));
    EXPECT_EQ(titleInset, rowInset);
    EXPECT_GE(bandOverExports, 0);
    EXPECT_LE(bandOverExports, 24) << "px of empty band between the export buttons and Close";
    EXPECT_EQ(shown.totals->at(0), QStringLiteral("Net pay"));
    EXPECT_EQ(shown.rows.front().at(0), QStringLiteral("Basic salary"));
    shoot(QStringLiteral("hr-payroll-runs-en-light"));

    // The wages file: cancelled first (no notice), then saved where the dialog says.
    QPushButton* wages = child<QPushButton>(payroll, QStringLiteral("wagesFile-%1").arg(run.id));
    press(wages);
    // The suggested name is built from the run's label, 2025-06. Waiting for the button to be
    // enabled again makes sure the cancelled export has ended before the second press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wages->isEnabled() && offeredName_ == QStringLiteral("Wages 2025-06"); }, 10000));
    EXPECT_EQ(snack(), QString());
    // Given without an extension; the file is then looked for as june.txt, so the export has to
    // add the ending itself.
    savePath_ = files_.path() + QStringLiteral("/june");
    press(wages);
    ASSERT_TRUE(QTest::qWaitFor([&] { return snack() == QStringLiteral("Wages file saved."); }, 10000));
    QFile saved(files_.path() + QStringLiteral("/june.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = saved.readAll().split('\n');
    // Splitting at line breaks yields one more, empty piece when the file ends with a break, so
    // this bound counts pieces and not only written lines.
    ASSERT_GE(rows.size(), 5);
    // The fourth line is the first one with an employee. It has 14 fields separated by tabs, of
    // which the third is the name.
    EXPECT_EQ(rows[3].split('\t').size(), 14);
    EXPECT_EQ(rows[3].split('\t')[2], QByteArray("Omar"));

    // Switching away and back empties the run form.
    typeInto(payroll->labelField(), QStringLiteral("draft"));
    press(screen_->segmentButton(HrPayrollScreen::Section::employees));
    press(screen_->segmentButton(HrPayrollScreen::Section::payroll));
    // Fetched again, because changing sections may build a new one and the pointer from before the
    // switch cannot be relied on.
    payroll = section<PayrollSection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->isReady(); }, 10000));
    EXPECT_EQ(payroll->labelField()->text(), QString());

    // Book the end-of-service accrual.
    press(screen_->segmentButton(HrPayrollScreen::Section::eosb));
    auto* eosb = section<EosbSection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return eosb->isReady() && eosb->rowOf(omar); }, 10000));
    // Posting stays disabled until both ledgers are chosen, so nothing can be booked with one side
    // of the entry missing.
    EXPECT_FALSE(eosb->rowOf(omar)->postButton()->isEnabled());
    pick(eosb->expensePicker(), QStringLiteral("EOSB expense"));
    pick(eosb->liabilityPicker(), QStringLiteral("EOSB liability"));
    EosbRow* row = eosb->rowOf(omar);
    ASSERT_TRUE(row->postButton()->isEnabled());
    // The payroll run has already posted a voucher, so the accrual is judged by the increase and
    // not by an absolute number.
    const std::int64_t vouchersBefore = count("vouchers");
    press(row->postButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("vouchers") == vouchersBefore + 1; }, 10000));
    // The section refreshes after a posting and may replace its rows, so the row is looked up on
    // every poll and fetched anew before the second press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return eosb->rowOf(omar) && eosb->rowOf(omar)->postButton()->isEnabled(); }, 10000));
    row = eosb->rowOf(omar);
    // Pressing again with nothing changed must be refused with a message. The voucher count stays
    // one above the starting value, which shows that the same accrual is not booked twice.
    press(row->postButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->message().isEmpty(); }, 10000));
    EXPECT_EQ(count("vouchers"), vouchersBefore + 1);
    // The refusal beside the row is read whole, wrapped where it is long, never cut short. The row
    // is looked for again after each turn of the loop, in which the section may build it anew.
    const QString refused = row->message();
    const auto refusal = [&]() -> const QLabel* {
        EosbRow* shown = eosb->rowOf(omar);
        return shown ? shown->findChild<QLabel*>(QStringLiteral("accrualMessage")) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusal() && showsWhole(refusal()); }, 2000));
    EXPECT_EQ(refusal()->text().toStdString(), refused.toStdString());
    EXPECT_TRUE(drawsWholeText(refusal()));
    shoot(QStringLiteral("hr-eosb-en-light"));
}

// A payslip longer than its window scrolls from the keyboard: Tab reaches its rows, which show the
// ring, and the arrow and page keys move them; the rows stay on the title's edge all the while.
TEST_F(HrPayrollScreenTest, ALongPayslipTakesTabAndScrollsFromTheKeyboard) {
    const FullPayslip payslip = fullPayslip();
    // The payslip dialog is opened here without the screen, so the context it takes is put
    // together by hand from the company's scope. It must outlive every dialog of the loop, hence
    // its place outside it.
    HrContext hr{app_.context(), scope(), scope().employees(), scope().payroll(), scope().hrLookups(), {}, std::nullopt};
    for (const PayslipLook& look : kPayslipLooks) {
        SCOPED_TRACE(look.name);
        // At 280 pixels the full payslip does not fit, which is what gives the scroll area
        // something to scroll.
        const std::unique_ptr<PayslipDialog> shown = showPayslip(hr, payslip, look, 280);
        PayslipDialog& dialog = *shown;
        expectKeyboardScrolls(&dialog, dialog.findChild<QAbstractScrollArea*>());
        // Gives the edge where reading starts: the right one in Arabic, the left one in English.
        // That way one comparison serves both directions.
        const auto edgeOf = [&dialog](const QString& text) {
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                const QRect rect(label->mapTo(&dialog, QPoint(0, 0)), label->size());
                if (label->text() == text) return dialog.isRightToLeft() ? rect.right() : rect.left();
            }
            return -1;
        };
        // Compared after the keyboard scrolling, so a scroll bar or focus ring that pushes the
        // rows sideways is caught as well.
        EXPECT_EQ(edgeOf(dialog.table().rows.front().at(0)), edgeOf(dialog.table().title)) << "the rows leave the title's edge";
        app_.shoot(QStringLiteral("hr-payslip-scrolled-%1").arg(QLatin1String(look.name)), &dialog);
    }
}

// The payslip's amounts, net pay with them, end on one edge by their last digit, in Arabic as in
// English: a figure reads left to right in both, so its units stand at its right, and a minus sign
// stays before the figure rather than jumping to its end. Measured on the drawn ink of each row.
TEST_F(HrPayrollScreenTest, ThePayslipsAmountsEndOnOneEdgeInEitherLanguage) {
    const FullPayslip payslip = fullPayslip();
    HrContext hr{app_.context(), scope(), scope().employees(), scope().payroll(), scope().hrLookups(), {}, std::nullopt};
    for (const PayslipLook& look : kPayslipLooks) {
        SCOPED_TRACE(look.name);
        const std::unique_ptr<PayslipDialog> shown = showPayslip(hr, payslip, look, 900);
        PayslipDialog& dialog = *shown;
        // The grab below is only meaningful once the dialog is on screen and laid out, so exposure
        // is awaited and the pending events are handled first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QApplication::processEvents();
        const QImage drawn = dialog.grab().toImage();
        const bool rightToLeft = dialog.isRightToLeft();
        // Each amount's row by its item's label: every row but the last two (the GOSI number and
        // the IBAN), and net pay.
        QStringList items;
        // Written as i + 2 < size because the size is unsigned: size - 2 would wrap round to a
        // huge number for a table with fewer than two rows. With ten rows the loop takes the first
        // eight.
        for (std::size_t i = 0; i + 2 < dialog.table().rows.size(); ++i) items << dialog.table().rows[i].at(0);
        items << dialog.table().totals->at(0);
        QStringList edges;
        std::vector<int> ends;
        for (const QString& item : items) {
            const QLabel* label = nullptr;
            for (const QLabel* candidate : dialog.findChildren<QLabel*>()) {
                if (candidate->text() == item && candidate->isVisible()) label = candidate;
            }
            ASSERT_NE(label, nullptr) << item.toStdString();
            const QRect band(label->mapTo(&dialog, QPoint(0, 0)), label->size());
            // The background is sampled near the dialog's edge at the height of this very row, so
            // a row drawn on a different ground is still measured against its own.
            const QColor ground = drawn.pixelColor(2, band.center().y());
            // The ink of the row beside its label, on the amounts' side; the label's own ink is left out.
            const int from = rightToLeft ? 0 : band.right() + 1;
            // In Arabic the amounts lie to the left of their labels. A label spanning x 600 to 780
            // is scanned from 0 to 599 there, and in English from 781 to the image's right edge.
            const int to = rightToLeft ? band.left() - 1 : drawn.width() - 1;
            std::optional<std::pair<int, int>> ink;
            for (int x = from; x <= to; ++x) {
                for (int y = band.top(); y <= band.bottom(); ++y) {
                    const QColor c = drawn.pixelColor(x, y);
                    // Only a clear contrast counts as ink: black on white differs by 765, while a
                    // pale grey of 240 on white differs by 45 and is ignored. This keeps faint
                    // lines and the soft rims of letters from moving the measured edge.
                    if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) < 200) continue;
                    // The first inked column starts the range, and every later one moves its end,
                    // so a gap between digits does not split the figure. One inked pixel settles a
                    // column, hence the break.
                    if (!ink) ink = std::pair(x, x);
                    ink->second = x;
                    break;
                }
            }
            ASSERT_TRUE(ink.has_value()) << "no amount beside " << item.toStdString();
            ends.push_back(ink->second);
            // Kept only for the failure text, where the full list shows which row strays from the
            // others.
            edges << QStringLiteral("%1: %2..%3").arg(item).arg(ink->first).arg(ink->second);
        }
        // Compares the rightmost ink of all rows in both languages. Two pixels of play are allowed
        // because digits do not all fill their cell to the same point.
        const auto [least, most] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_LE(*most - *least, 2) << "the amounts end between x " << *least << " and " << *most << ":\n"
                                     << edges.join(u'\n').toStdString();
        app_.shoot(QStringLiteral("hr-payslip-amounts-%1").arg(QLatin1String(look.name)), &dialog);
    }
}

TEST_F(HrPayrollScreenTest, ARunPostedThroughTheCompanyScopeElsewhereAppearsOnTheOpenScreen) {
    // Inserted straight into the table before the screen is opened, so the employee is there from
    // the first load and no form is involved.
    const std::int64_t omar = db().employees().insert(
        EmployeesCompanion::insert(QStringLiteral("Omar"), QStringLiteral("Cashier"), 800000, QDateTime(QDate(2020, 6, 15), QTime(0, 0))));
    open();
    press(screen_->segmentButton(HrPayrollScreen::Section::payroll));
    auto* payroll = section<PayrollSection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->isReady(); }, 10000));
    // Establishes that no run is listed yet; without this, a label found later would not prove
    // that the new run brought it in.
    ASSERT_TRUE(payroll->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^runState-"))).isEmpty());

    // Another tab, or the palette, runs June's payroll through the same scope.
    const auto ledger = [this](const char* name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledgers WHERE name = ?"), {name}).front().at(0).integer();
    };
    // Carries the same choices the form collects: period, label, employees and ledgers. No staff
    // advances ledger is named, and the run is still expected to post.
    PayrollRunRequest request;
    request.currencyId = db().currencies().selectOne()->id;
    request.employeeIds = {omar};
    request.periodStart = QDateTime(QDate(2025, 6, 1), QTime(0, 0));
    request.periodEnd = QDateTime(QDate(2025, 6, 30), QTime(0, 0));
    request.periodLabel = QStringLiteral("2025-06");
    request.salaryExpenseLedgerId = ledger("Salaries");
    request.salaryPayableLedgerId = ledger("Salaries payable");
    request.gosiExpenseLedgerId = ledger("GOSI expense");
    request.gosiPayableLedgerId = ledger("GOSI payable");
    // The screen is not touched from here on. The run's label can turn up only if the open section
    // notices the change made through the shared scope.
    const std::int64_t runId = scope().payroll().runPayroll(request);
    const PayrollRun run = *db().payrollRuns().selectOne(QStringLiteral("WHERE id = ?"), {runId});
    ASSERT_TRUE(run.resultingVoucherId.has_value());
    QLabel* state = child<QLabel>(payroll, QStringLiteral("runState-%1").arg(runId));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("Posted as voucher #%1").arg(*run.resultingVoucherId));

    // An employee let go through the scope leaves the open register.
    press(screen_->segmentButton(HrPayrollScreen::Section::employees));
    auto* employees = section<EmployeesSection>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return employees->rowOf(omar) != nullptr; }, 10000));
    // Goes round the button and its confirmation dialog, so the row's disappearance again depends
    // on the register following the scope.
    scope().employees().deactivate(omar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return employees->rowOf(omar) == nullptr; }, 10000));
}

TEST_F(HrPayrollScreenTest, EverySectionReadsInArabicAndInTheDarkTheme) {
    // One employee is named in Arabic and the other in Latin letters, so in either language one of
    // them brings the opposite script into its line. Their different pay and years of service also
    // give awards of different lengths, which the alignment check needs.
    auto row = EmployeesCompanion::insert(QStringLiteral("محمد العتيبي"), QStringLiteral("محاسب"), 900000, QDateTime(QDate(2019, 3, 1), QTime(0, 0)));
    row.gosiCategory = GosiCategory::saudiBefore2024;
    row.housingAllowanceMinor = 225000;
    row.commissionRatePercent = 2.5;
    const std::int64_t mohammed = db().employees().insert(row);
    db().employees().insert(EmployeesCompanion::insert(QStringLiteral("Huda"), QStringLiteral("Driver"), 400000, QDateTime(QDate(2024, 1, 10), QTime(0, 0))));

    struct Look {
        const char* name;
        AppTheme theme;
        QLocale locale;
    };
    const Look looks[] = {{"en-dark", AppTheme::dark(), QLocale(QLocale::English)},
                          {"ar-light", AppTheme::light(), QLocale(QLocale::Arabic)},
                          {"ar-dark", AppTheme::dark(), QLocale(QLocale::Arabic)}};
    // English in the light theme is left out, as the first test already takes its pictures in that
    // look.
    for (const Look& look : looks) {
        open(look.theme, look.locale);
        const bool arabic = look.locale.language() == QLocale::Arabic;
        auto* employees = section<EmployeesSection>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return employees->isLoaded(); }, 10000));
        // New Employee is the section's main action, filled as New Currency and New Asset are;
        // reading Cancel above the form's own button it steps back to the quiet look.
        EXPECT_TRUE(filledWithPrimary(employees->newButton())) << look.name;
        // Measured while the button is filled, to show below that switching to the quiet look does
        // not change its height and so does not move what lies under it.
        const int idleHeight = employees->newButton()->height();
        press(employees->newButton());
        EXPECT_EQ(employees->newButton()->text(), arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"));
        EXPECT_FALSE(filledWithPrimary(employees->newButton())) << look.name;
        EXPECT_EQ(employees->newButton()->height(), idleHeight) << look.name;
        shoot(QStringLiteral("hr-employees-%1").arg(QLatin1String(look.name)));
        press(screen_->segmentButton(HrPayrollScreen::Section::payroll));
        auto* payroll = section<PayrollSection>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->isReady(); }, 10000));
        // Pressed on an empty form: it brings up a sentence to check and to photograph, and writes
        // no run.
        press(payroll->runButton());
        EXPECT_EQ(payroll->message(), arabic ? QStringLiteral("يلزم تسمية فترة وموظف واحد على الأقل")
                                             : QStringLiteral("A period label and at least one employee are required"));
        shoot(QStringLiteral("hr-payroll-%1").arg(QLatin1String(look.name)));
        press(payroll->includeBox(mohammed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return payroll->deductionField(mohammed)->isVisible(); }));
        typeInto(payroll->deductionField(mohammed), QStringLiteral("100"));
        EXPECT_EQ(captionAbove(payroll->deductionField(mohammed)), arabic ? QStringLiteral("استقطاع آخر") : QStringLiteral("Other deduction"));
        if (arabic) {
            // The example month reads year then month, left to right, in the Arabic hint.
            QStringList hints;
            for (QLabel* label : payroll->findChildren<QLabel*>()) {
                if (!label->text().contains(QStringLiteral("مثال"))) continue;
                hints << label->text();
                // The two characters removed are the marks that isolate a run of left-to-right
                // text. They are invisible, so they are stripped before the wording is compared;
                // the check after it looks at the order in which the text is actually laid out.
                EXPECT_EQ(QString(label->text()).remove(QChar(0x2066)).remove(QChar(0x2069)), QStringLiteral("تسمية الفترة (مثال: 2026-07)"));
                EXPECT_EQ(readsLeftToRightInRtl(label->text(), QStringLiteral("2026-07"), label->font()), true) << label->text().toStdString();
            }
            // Without this count the loop would pass even if no label held the example.
            EXPECT_EQ(hints.size(), 1);
        }
        press(screen_->segmentButton(HrPayrollScreen::Section::eosb));
        auto* eosb = section<EosbSection>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return eosb->isReady(); }, 10000));
        shoot(QStringLiteral("hr-eosb-%1").arg(QLatin1String(look.name)));
        {
            // The awards, of different lengths, end on one line by their last digit in Arabic
            // too, where the rows stand mirrored: a figure reads left to right in both languages.
            ASSERT_TRUE(QTest::qWaitFor([&] { return eosb->rowOf(mohammed) && eosb->rowOf(mohammed)->isVisible(); }, 10000));
            QCoreApplication::processEvents();
            std::vector<const FigureText*> awards;
            for (const FigureText* award : eosb->findChildren<FigureText*>(QStringLiteral("award"))) {
                if (award->isVisible()) awards.push_back(award);
            }
            ASSERT_EQ(awards.size(), 2u) << look.name;
            // The precondition of the check: figures of equal length would line up at both ends,
            // whichever side they were aligned to.
            ASSERT_NE(awards[0]->money().format().size(), awards[1]->money().format().size()) << "the awards are as long as each other";
            const QImage shown = eosb->window()->grab().toImage();
            std::vector<int> ends;
            // Takes the last inked column of each figure, so the digits themselves are compared
            // and not the boxes of the widgets, which may be wider.
            for (const FigureText* award : awards) ends.push_back(report_checks::inkRange(shown, award).second);
            EXPECT_GE(std::min(ends[0], ends[1]), 0) << look.name;
            EXPECT_LE(std::abs(ends[0] - ends[1]), 1) << look.name << ": the awards end at x " << ends[0] << " and " << ends[1];
        }
        // The employees section's line of the job title holding `title`, once it is shown.
        const auto jobTitleLine = [&](const QString& title) -> QLabel* {
            // Switches the screen to the employees section, so it is called only after the service
            // lines of the end-of-service section have been read.
            press(screen_->segmentButton(HrPayrollScreen::Section::employees));
            QLabel* position = nullptr;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                for (QLabel* label : section<EmployeesSection>()->findChildren<QLabel*>()) {
                    // The separator tells the line of the job title from other labels that contain
                    // the same word. If none shows up in time the result is null, which the
                    // callers check before they use it.
                    if (label->isVisible() && label->text().contains(title) && label->text().contains(QStringLiteral(" · "))) position = label;
                }
                return position != nullptr;
            }, 10000));
            return position;
        };
        if (!arabic) {
            // The Arabic name and job title keep the English lines reading left to right.
            QStringList lines;
            for (QLabel* label : screen_->findChildren<QLabel*>()) {
                // Picks out the lines giving years of service, one for each of the two employees.
                // The count after the loop makes sure that both were examined.
                if (!label->text().contains(QStringLiteral("yrs"))) continue;
                lines << label->text();
                // The name must be drawn to the left of the unit. A line starting with an Arabic
                // name could otherwise take its direction from that name and turn round.
                EXPECT_TRUE(standsLeftOf(label->text(), QStringLiteral("محمد العتيبي"), QStringLiteral("yrs"), label->font()))
                    << label->text().toStdString();
            }
            EXPECT_EQ(lines.size(), 2) << lines.join(QStringLiteral(" | ")).toStdString();
            QLabel* position = jobTitleLine(QStringLiteral("محاسب"));
            if (position) {
                EXPECT_TRUE(standsLeftOf(position->text(), QStringLiteral("محاسب"), QStringLiteral(" · "), position->font()))
                    << position->text().toStdString();
            }
        } else {
            // The Arabic lines read from the right whatever script the name or the job title is
            // written in: the name first, then the years and their unit, the title before its
            // category. Laid out as a plain label draws them (in the direction of their first
            // strong letter) and as the screen's direction lays them out.
            QStringList lines;
            for (QLabel* label : screen_->findChildren<QLabel*>()) {
                if (!label->text().endsWith(QStringLiteral(" سنة"))) continue;
                lines << label->text();
                // The line does not say which employee it belongs to, so the name is recognised by
                // its text before the positions are compared.
                const QString name = label->text().contains(QStringLiteral("Huda")) ? QStringLiteral("Huda") : QStringLiteral("محمد العتيبي");
                for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
                    // Read from the right, the name comes first, so the dash stands to its left
                    // and the unit to the left of the dash. The two checks together fix the order
                    // of all three parts.
                    EXPECT_TRUE(standsLeftOf(label->text(), QStringLiteral("—"), name, label->font(), direction)) << label->text().toStdString();
                    EXPECT_TRUE(standsLeftOf(label->text(), QStringLiteral("سنة"), QStringLiteral("—"), label->font(), direction))
                        << label->text().toStdString();
                }
            }
            EXPECT_EQ(lines.size(), 2) << lines.join(QStringLiteral(" | ")).toStdString();
            QLabel* position = jobTitleLine(QStringLiteral("Driver"));
            if (position) {
                for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
                    EXPECT_TRUE(standsLeftOf(position->text(), QStringLiteral(" · "), QStringLiteral("Driver"), position->font(), direction))
                        << position->text().toStdString();
                }
            }
        }
        // Takes the screen down before the next look opens its own, so no two screens listen to
        // the same company at once.
        window_.reset();
    }
}

TEST_F(HrPayrollScreenTest, BadInputGetsItsSentenceInEachLanguageAndWritesNothing) {
    struct Case {
        const char* field;
        const char* typed;
        const char* english;
        const char* arabic;
    };
    // The first IBAN belongs to another country, and the second is a valid one with a dash after
    // it. The IDs are nine digits, then ten digits in Arabic numerals, which are refused as well.
    // In the last case 12abc must be refused outright and not be read as 12.
    const Case cases[] = {
        {"iban", "GB82WEST12345698765432", "Enter a Saudi IBAN: SA followed by 22 digits.", "أدخل آيبان سعودياً: SA يليها 22 رقماً."},
        {"iban", "SA0380000000608010167519-", "Enter a Saudi IBAN: SA followed by 22 digits.", "أدخل آيبان سعودياً: SA يليها 22 رقماً."},
        {"nationalId", "101234567", "A national ID or iqama number is ten digits.", "رقم الهوية أو الإقامة عشرة أرقام."},
        {"nationalId", "١٠١٢٣٤٥٦٧٨", "A national ID or iqama number is ten digits.", "رقم الهوية أو الإقامة عشرة أرقام."},
        {"housingAllowance", "-5", "Amounts cannot be negative.", "لا يمكن أن تكون المبالغ سالبة."},
        {"commission", "-0.5", "Amounts cannot be negative.", "لا يمكن أن تكون المبالغ سالبة."},
        {"otherAllowances", "12abc", "Enter amounts as numbers, such as 8000 or 8000.50.", "أدخل المبالغ كأرقام، مثل 8000 أو 8000.50."},
    };
    // Setting up the company may already have written to the log, so the test compares with this
    // starting count and not with zero.
    const std::int64_t auditBefore = count("audit_compliance_log");
    for (const bool arabic : {false, true}) {
        open(AppTheme::light(), arabic ? QLocale(QLocale::Arabic) : QLocale(QLocale::English));
        auto* employees = section<EmployeesSection>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return employees->isLoaded(); }, 10000));
        press(employees->newButton());
        EmployeeForm* form = employees->newForm();
        ASSERT_NE(form, nullptr);
        // The required fields are filled with good values, so the only thing left to refuse is the
        // one field a case changes.
        type(form, QStringLiteral("name"), QStringLiteral("Salem"));
        type(form, QStringLiteral("position"), QStringLiteral("Clerk"));
        type(form, QStringLiteral("basicSalary"), QStringLiteral("5000"));
        for (const Case& c : cases) {
            const QString field = QString::fromLatin1(c.field);
            // The untouched value is put back after each case, so a bad entry does not carry over
            // and hide the sentence of the next one.
            const QString kept = form->findChild<QLineEdit*>(field)->text();
            type(form, field, QString::fromUtf8(c.typed));
            press(form->saveButton());
            const QString expected = QString::fromUtf8(arabic ? c.arabic : c.english);
            // Also waits for the save button to be enabled, since the next case presses it and a
            // disabled button would ignore the key.
            EXPECT_TRUE(QTest::qWaitFor([&] { return form->message() == expected && form->saveButton()->isEnabled(); }, 10000))
                << c.typed << ": " << form->message().toStdString();
            type(form, field, kept);
        }
        EXPECT_EQ(count("employees"), 0);
        // An attempt that was refused must not leave a trace in the log either, whichever language
        // the form is shown in.
        EXPECT_EQ(count("audit_compliance_log"), auditBefore);
        window_.reset();
    }
}

TEST(HrFormats, AmountsAndRatesGoBackIntoTheirFieldsAsTyped) {
    // The three currencies differ only in their decimal places, the one thing that decides how
    // minor units are split: 1500 is 1.500 with three places, and 1200 stays 1200 with none.
    Currency two;
    two.decimalPlaces = 2;
    Currency three;
    three.decimalPlaces = 3;
    Currency none;
    none.decimalPlaces = 0;
    EXPECT_EQ(hr_formats::majorText(800050, two), QStringLiteral("8000.50"));
    // A fraction of zero is dropped, while any other keeps all its places, as 8000.50 and 1.500
    // do. Small values are padded, so 5 becomes 0.05.
    EXPECT_EQ(hr_formats::majorText(800000, two), QStringLiteral("8000"));
    EXPECT_EQ(hr_formats::majorText(5, two), QStringLiteral("0.05"));
    // Zero turns into an empty field, and blank text is read back as zero by parseAmount, so an
    // untouched field survives the round trip.
    EXPECT_EQ(hr_formats::majorText(0, two), QString());
    EXPECT_EQ(hr_formats::majorText(1500, three), QStringLiteral("1.500"));
    EXPECT_EQ(hr_formats::majorText(1200, none), QStringLiteral("1200"));
    // Rates are held in hundredths of a percent: 975 is 9.75. Unlike amounts they lose trailing
    // zeros, so 1050 is shown as 10.5 and 1000 as 10.
    EXPECT_EQ(hr_formats::rateText(975), QStringLiteral("9.75"));
    EXPECT_EQ(hr_formats::rateText(1050), QStringLiteral("10.5"));
    EXPECT_EQ(hr_formats::rateText(1000), QStringLiteral("10"));
    EXPECT_EQ(hr_formats::rateText(0), QString());
    // A missing rate looks the same as a zero one, and an empty text comes back as 0, so the
    // difference between the two is not kept in the field.
    EXPECT_EQ(hr_formats::rateText(std::nullopt), QString());
    EXPECT_EQ(hr_formats::basisPoints(QStringLiteral("")), 0);
    EXPECT_EQ(hr_formats::basisPoints(QStringLiteral("9.75")), 975);
    EXPECT_EQ(hr_formats::basisPoints(QStringLiteral(" 12 ")), 1200);
    // A negative rate gives nothing, just as text that is no number does, so the caller cannot
    // tell the two apart from the result.
    EXPECT_EQ(hr_formats::basisPoints(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(hr_formats::basisPoints(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(hr_formats::parseAmount(QStringLiteral("  "), two), BigInt(0));
    EXPECT_EQ(hr_formats::parseAmount(QStringLiteral("abc"), two), std::nullopt);
    // A negative amount is parsed and returned, not refused, so a caller that wants no negatives
    // has to check the sign itself. Text that is no number gives nothing.
    EXPECT_EQ(hr_formats::parseAmount(QStringLiteral("-5"), two), BigInt(-500));
    // Takes a percentage, not hundredths of one, and keeps at least one decimal, which is why the
    // edit form shows a commission of 5 as 5.0.
    EXPECT_EQ(hr_formats::rateDecimal(5), QStringLiteral("5.0"));
    EXPECT_EQ(hr_formats::rateDecimal(2.5), QStringLiteral("2.5"));
}

}  // namespace
