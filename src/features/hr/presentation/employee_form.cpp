/*
 * Builds a form that either creates an employee or edits the pay of an existing one, then stores
 * the entries through a database job. Whether an employee was passed in fixes the mode, which
 * decides the fields that exist, the button's wording and the repository call. save() parses and
 * checks the entries, locks the form with setSaving() and submits the job. Success hands the saved
 * id to onSaved_; failure unlocks the form and words the error in the message label. Construction
 * leaves labels blank for retranslate(), which runs again when the UI scope changes.
 */
#include "features/hr/presentation/employee_form.h"

#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/hr/employee_repository.h"
#include "data/providers/company_scope.h"
#include "features/hr/presentation/hr_formats.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Lays the items side by side with equal stretch, so they share the width evenly. Adding them to
// the layout makes the new box their parent, so hiding the box hides the whole row.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* item : items) layout->addWidget(item, 1);
    return box;
}

}  // namespace

// Works in a fixed order: build the widgets, fill them from the employee, connect the signals,
// then set visibility and texts. Past the initialiser list it has to read the member editing_,
// because the parameter has been moved from.
EmployeeForm::EmployeeForm(HrContext& hr, Currency base, std::optional<Employee> editing, std::function<void(std::int64_t)> onSaved,
                           QWidget* parent)
    : QWidget(parent), hr_(hr), base_(std::move(base)), editing_(std::move(editing)), onSaved_(std::move(onSaved)) {
    setObjectName(editing_ ? QStringLiteral("editEmployeeForm") : QStringLiteral("newEmployeeForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);

    // Sets both member pointers through its reference parameters and returns the box, so one call
    // inside a row() list creates, stores and places a field.
    const auto boxed = [this](QLineEdit*& edit, FormField*& box, const char* name) {
        edit = field(name);
        box = new FormField(edit, this);
        return box;
    };
    // Name, position and join date exist only for a new employee. While editing, their pointers
    // stay null, which is why save() and retranslate() test before touching them.
    if (!editing_) {
        // The join date starts at today according to the company scope's clock, not the system
        // clock.
        joinDate_ = hr_ui::dateField(hr_.scope.clock()().date(), QStringLiteral("joinDate"), this);
        joinBox_ = new FormField(joinDate_, this);
        identityRow_ = row(this, {boxed(name_, nameBox_, "name"), boxed(position_, positionBox_, "position"), joinBox_});
        layout->addWidget(identityRow_);
    }
    layout->addWidget(row(this, {boxed(basic_, basicBox_, "basicSalary"), boxed(housing_, housingBox_, "housingAllowance"),
                                 boxed(other_, otherBox_, "otherAllowances"), boxed(commission_, commissionBox_, "commission")}));
    inKind_ = new QCheckBox(this);
    inKind_->setObjectName(QStringLiteral("housingInKind"));
    inKindLabel_ = new StyledLabel(TextStyles::body(), this);
    layout->addWidget(hr_ui::labelledCheckBox(inKind_, inKindLabel_, this));
    gosi_ = new ChoiceBox(this);
    gosi_->setObjectName(QStringLiteral("gosiCategory"));
    // The value -1 marks "no category". As the first item it is also the one selected by default,
    // so an employee without a category needs no selection below.
    gosi_->addItem(QString(), -1);
    // Each item stores the enum index, and save() casts that number straight back to GosiCategory.
    // Index and enumerator value must therefore stay the same.
    for (const GosiCategory c : enumValues<GosiCategory>()) gosi_->addItem(QString(), static_cast<int>(enumIndex(c)));
    gosiBox_ = new FormField(gosi_, this);
    layout->addWidget(row(this, {gosiBox_, boxed(gosiNumber_, gosiNumberBox_, "gosiNumber"),
                                 boxed(nationalId_, nationalIdBox_, "nationalId"), boxed(iban_, ibanBox_, "iban")}));
    customNote_ = new StyledLabel(TextStyles::labelMedium(), this);
    customNote_->setWordWrap(true);
    customRow_ = row(this, {boxed(employeeRate_, employeeRateBox_, "employeeRate"), boxed(employerRate_, employerRateBox_, "employerRate"),
                            customNote_});
    layout->addWidget(customRow_);
    messageLabel_ = new StyledLabel(TextStyles::danger(), this);
    messageLabel_->setObjectName(QStringLiteral("formMessage"));
    messageLabel_->setWordWrap(true);
    messageLabel_->hide();
    layout->addWidget(messageLabel_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveEmployee"));
    // Return is handled by the line edits' own connections below, so the button does not need to
    // become a dialog's default.
    save_->setAutoDefault(false);
    actions->addWidget(save_);
    layout->addLayout(actions);

    // save() sends a complete EmployeePay built from the fields, not just the changes. A stored
    // value that is not filled in here would be sent back blank.
    if (editing_) {
        basic_->setText(hr_formats::majorText(editing_->baseSalaryMinor, base_));
        housing_->setText(hr_formats::majorText(editing_->housingAllowanceMinor, base_));
        other_->setText(hr_formats::majorText(editing_->otherAllowancesMinor, base_));
        // An unset commission leaves the field blank, and save() reads blank as unset again, so
        // opening and saving does not turn "none" into zero.
        if (editing_->commissionRatePercent) commission_->setText(hr_formats::rateDecimal(*editing_->commissionRatePercent));
        gosiNumber_->setText(editing_->gosiNumber.value_or(QString()));
        nationalId_->setText(editing_->nationalId.value_or(QString()));
        iban_->setText(editing_->iban.value_or(QString()));
        employeeRate_->setText(hr_formats::rateText(editing_->gosiCustomEmployeeBasisPoints));
        employerRate_->setText(hr_formats::rateText(editing_->gosiCustomEmployerBasisPoints));
        inKind_->setChecked(editing_->housingInKind);
        // Runs before the signal is connected, so the selection made here does not reach
        // showCustomRates(); the explicit call further down covers it.
        if (editing_->gosiCategory) gosi_->setCurrentIndex(gosi_->findData(static_cast<int>(enumIndex(*editing_->gosiCategory))));
    }
    connect(gosi_, &QComboBox::currentIndexChanged, this, [this] { showCustomRates(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // The search is recursive, so it finds the edits although row() has moved them into boxes. An
    // edit created after this line would not save on Return.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) connect(edit, &QLineEdit::returnPressed, this, [this] { save(); });
    showCustomRates();
    retranslate();
}

// The object name is also how other code reaches the field: the employees section looks up "name"
// and "basicSalary" to place the keyboard, so renaming one here breaks that lookup.
QLineEdit* EmployeeForm::field(const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The two rate fields and their note show only for the customRates category. Hiding the row does
// not clear what was typed in it.
void EmployeeForm::showCustomRates() {
    customRow_->setVisible(gosi_->currentData().toInt() == static_cast<int>(enumIndex(GosiCategory::customRates)));
}

// Sets every fixed text of the form. It runs at the end of construction and on each scope change,
// and leaves entries, selection and saving state as they are.
void EmployeeForm::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    if (!editing_) {
        nameBox_->setLabel(l.text("Name", "الاسم"));
        positionBox_->setLabel(l.text("Position", "المسمى الوظيفي"));
        joinBox_->setLabel(l.text("Join date", "تاريخ الالتحاق"));
    }
    basicBox_->setLabel(l.text("Basic salary", "الراتب الأساسي"));
    housingBox_->setLabel(l.text("Housing allowance", "بدل السكن"));
    otherBox_->setLabel(l.text("Other allowances", "بدلات أخرى"));
    commissionBox_->setLabel(l.text("Commission % of sales (optional)", "نسبة العمولة من المبيعات (اختياري)"));
    inKindLabel_->setText(l.text("Housing provided in kind", "سكن مقدَّم عينياً"));
    // The checkbox is created without text of its own, its wording being a separate label, so a
    // screen reader needs the name set here.
    inKind_->setAccessibleName(inKindLabel_->text());
    gosiBox_->setLabel(l.text("GOSI", "التأمينات الاجتماعية"));
    // Rewords the items in place instead of refilling the list, which keeps the current selection.
    // The item holding -1 is given the label for no category.
    for (int i = 0; i < gosi_->count(); ++i) {
        const int data = gosi_->itemData(i).toInt();
        gosi_->setItemText(i, gosiCategoryLabel(l.language(), data < 0 ? std::nullopt : std::optional(static_cast<GosiCategory>(data))));
    }
    gosiNumberBox_->setLabel(l.text("GOSI number", "رقم الاشتراك في التأمينات"));
    nationalIdBox_->setLabel(l.text("National ID or iqama", "رقم الهوية أو الإقامة"));
    ibanBox_->setLabel(l.text("IBAN", "رقم الآيبان"));
    employeeRateBox_->setLabel(l.text("Employee rate %", "نسبة الموظف %"));
    employerRateBox_->setLabel(l.text("Employer rate %", "نسبة صاحب العمل %"));
    customNote_->setText(l.text("Take these from your GOSI portal: a GCC national contributes under their own country's scheme.",
                                "خذ هذه النسب من بوابة التأمينات: المواطن الخليجي يشترك وفق نظام بلده."));
    // Passes the current state back in, so the button is reworded even in the middle of a save
    // without unlocking it.
    setSaving(saving_);
}

// Keeps the flag, the button's wording and its enabled state in step. Change saving_ through this
// method rather than directly.
void EmployeeForm::setSaving(bool saving) {
    saving_ = saving;
    const AppLocalizations& l = AppLocalizations::require(this);
    if (editing_) {
        save_->setText(saving ? l.text("Saving…", "جارٍ الحفظ…") : l.text("Save", "حفظ"));
    } else {
        save_->setText(saving ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
    }
    save_->setEnabled(!saving);
}

// Keeps a copy of the text for message() besides showing it. save() passes an empty text to clear
// the previous refusal before a new attempt.
void EmployeeForm::setMessage(const QString& text) {
    message_ = text;
    hr_ui::showMessage(messageLabel_, text);
}

void EmployeeForm::save() {
    // Disabling the button is not enough: Return in a line edit calls save() directly, and without
    // this test it would submit a second job.
    if (saving_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_ ? name_->text().trimmed() : QString();
    const QString position = position_ ? position_->text().trimmed() : QString();
    const std::optional<BigInt> basic = hr_formats::parseAmount(basic_->text(), base_);
    const std::optional<BigInt> housing = hr_formats::parseAmount(housing_->text(), base_);
    const std::optional<BigInt> other = hr_formats::parseAmount(other_->text(), base_);
    const QString commissionText = commission_->text().trimmed();
    std::optional<double> commission;
    bool commissionReadable = true;
    if (!commissionText.isEmpty()) {
        bool ok = false;
        const double value = commissionText.toDouble(&ok);
        commissionReadable = ok && std::isfinite(value);
        if (commissionReadable) commission = value;
    }
    // Rates are typed in percent and passed on in basis points, hundredths of a percent: 9.75 % is
    // 975.
    const std::optional<std::int64_t> employeeBp = hr_formats::basisPoints(employeeRate_->text());
    const std::optional<std::int64_t> employerBp = hr_formats::basisPoints(employerRate_->text());
    const int categoryData = gosi_->currentData().toInt();
    const std::optional<GosiCategory> category = categoryData < 0 ? std::nullopt : std::optional(static_cast<GosiCategory>(categoryData));

    // The checks run in order and the first failure is the one shown. Missing or unreadable rates
    // count only for customRates; in any other category they do not stop the save.
    if (category == GosiCategory::customRates && (!employeeBp || !employerBp)) return setMessage(hr_ui::amountsNotNumbers(this));
    // Tests the salary's text rather than its parsed value, so a blank salary gets this sentence
    // and an unreadable one gets the sentence below.
    if (!editing_ && (name.isEmpty() || position.isEmpty() || basic_->text().trimmed().isEmpty())) {
        return setMessage(l.text("Name, position, and a valid base salary are required", "الاسم والمسمى الوظيفي وراتب أساسي صحيح مطلوبة"));
    }
    if (!basic || !housing || !other || !commissionReadable) return setMessage(hr_ui::amountsNotNumbers(this));

    setSaving(true);
    setMessage({});
    // The GOSI number, national ID and IBAN go in as typed. A malformed ID or IBAN is not caught
    // here but comes back as a refusal from the repository.
    const EmployeePay pay{.baseSalaryMinor = *basic,
                          .commissionRatePercent = commission,
                          .housingAllowanceMinor = *housing,
                          .housingInKind = inKind_->isChecked(),
                          .otherAllowancesMinor = *other,
                          .gosiCategory = category,
                          .gosiNumber = gosiNumber_->text(),
                          .gosiCustomEmployeeBasisPoints = employeeBp,
                          .gosiCustomEmployerBasisPoints = employerBp,
                          .nationalId = nationalId_->text(),
                          .iban = iban_->text()};
    const EmployeeRepository& employees = hr_.employees;
    // Both branches produce a job that returns the employee's id, so one submit call serves them.
    // The jobs capture copies and the repository, not the form, and so read no widget while they
    // run.
    std::function<std::int64_t()> job;
    if (editing_) {
        const std::int64_t id = editing_->id;
        job = [&employees, id, pay] {
            employees.updatePay(id, pay);
            return id;
        };
    } else {
        const NewEmployee created{.name = name, .position = position, .joinDate = joinDate_->dateTime(), .pay = pay};
        job = [&employees, created] { return employees.createEmployee(created); };
    }
    // Success does not reset saving_. The form stays locked until its owner, told through
    // onSaved_, takes it down.
    hr_.scope.database().submit<std::int64_t>(
        this, job, [this](std::int64_t saved) { onSaved_(saved); },
        [this](std::exception_ptr error) {
            // Unlocks first, so the user can correct the entry and try again whichever sentence is
            // chosen below.
            setSaving(false);
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                std::rethrow_exception(error);
            } catch (const EmployeeInputRefusedException& refusal) {
                // Each listed reason returns with its own sentence. Any other reason falls out of
                // the switch and, like other exception types, reaches the general sentence at the
                // end.
                switch (refusal.reason()) {
                    case EmployeeInputRefusal::negativeAmount:
                        return setMessage(l.text("Amounts cannot be negative.", "لا يمكن أن تكون المبالغ سالبة."));
                    case EmployeeInputRefusal::invalidIban:
                        return setMessage(l.text("Enter a Saudi IBAN: SA followed by 22 digits.", "أدخل آيبان سعودياً: SA يليها 22 رقماً."));
                    case EmployeeInputRefusal::invalidNationalId:
                        return setMessage(l.text("A national ID or iqama number is ten digits.", "رقم الهوية أو الإقامة عشرة أرقام."));
                }
            } catch (...) {
            }
            setMessage(l.text("Could not create employee: ", "تعذّر إنشاء الموظف: ") + hr_ui::errorSentence(this, error));
        });
}

bool EmployeeForm::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
