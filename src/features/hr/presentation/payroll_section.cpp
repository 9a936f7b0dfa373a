/*
 * Runs payroll for ticked employees and lists past runs with their payslips and wages files.
 * PayrollSection waits for currencies, ledgers and employees, builds its form once, and from then
 * on refreshes the lists inside it; the runs load on their own. Ticks and typed deductions live in
 * ticked_ and deductions_, outside the employee rows, because the rows are thrown away and
 * rebuilt. Work on the database goes through submit or a watch, and results come back to callbacks
 * that update the widgets. RunLines shows the pay lines of the opened run, and WagesFileButton
 * builds and saves one run's file.
 */
#include "features/hr/presentation/payroll_section.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/platform/portable_file_name.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/hr/employee_repository.h"
#include "data/hr/hr_lookups.h"
#include "data/hr/wps_wages_file.h"
#include "data/providers/company_scope.h"
#include "data/repositories/approval_required_exception.h"
#include "features/hr/presentation/hr_formats.h"
#include "features/hr/presentation/payslip.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---- Wages file ----------------------------------------------------------------------------

WagesFileButton::WagesFileButton(HrContext& hr, PayrollRun run, Currency currency, QWidget* parent)
    : QWidget(parent), hr_(hr), run_(std::move(run)), currency_(std::move(currency)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(this);
    // The run's id makes the name unique, since the list has one such button for each run.
    button_->setObjectName(QStringLiteral("wagesFile-%1").arg(run_.id));
    button_->setAutoDefault(false);
    hr_ui::setVariant(button_, "text");
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { save(); });
    setSaving(false);
}

// The button's text and enabled state are set only here, so they cannot disagree with saving_.
void WagesFileButton::setSaving(bool saving) {
    saving_ = saving;
    const AppLocalizations& l = AppLocalizations::require(this);
    button_->setText(saving ? l.text("Saving…", "جارٍ الحفظ…") : l.text("Wages file", "ملف الأجور"));
    button_->setEnabled(!saving);
}

// Builds the text in a database job, then offers it for saving in the result callback. Every way
// out of the two callbacks has to reach setSaving(false), or the button stays disabled.
void WagesFileButton::save() {
    if (saving_) return;
    setSaving(true);
    // The job captures the repositories by reference and the run and decimals by value, not the
    // widget, so it touches no member of the button while it works.
    const PayrollRepository& payroll = hr_.payroll;
    const HrLookups& lookups = hr_.lookups;
    const PayrollRun run = run_;
    const std::int64_t decimals = currency_.decimalPlaces;
    hr_.scope.database().submit<QString>(
        this,
        [&payroll, &lookups, run, decimals] {
            const auto lines = payroll.linesWithEmployees(run.id);
            const auto profile = lookups.companyProfile();
            // The reference joins period label and run id, so run 12 labelled 2026-07 gets
            // "WPS-2026-07-12". The id keeps two runs with the same label apart.
            return WpsWagesFile::build(decimals, QStringLiteral("WPS-%1-%2").arg(run.periodLabel).arg(run.id), lines, profile, run,
                                       run.periodEnd);
        },
        [this](QString text) {
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                const QString name = portableFileName(QStringLiteral("Wages ") + run_.periodLabel);
                // A false result is passed over without a message; only a saved file is announced.
                if (saveExportedFile(text.toUtf8(), QStringLiteral("txt"), QStringLiteral("text/plain"), name, hr_.saveAs)) {
                    hr_ui::snack(this, l.text("Wages file saved.", "تم حفظ ملف الأجور."));
                }
            } catch (...) {
                // Catching here keeps a failed save from skipping the reset below, and shows the
                // failure in the snack bar instead.
                hr_ui::snack(this, hr_ui::errorSentence(this, std::current_exception()));
            }
            setSaving(false);
        },
        [this](std::exception_ptr error) {
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                // Rethrowing is the way to sort a stored exception by its type: a refusal gets
                // wording of its own, anything else the general sentence.
                std::rethrow_exception(error);
            } catch (const WpsRefusedException& refusal) {
                switch (refusal.reason()) {
                    case WpsRefusal::establishmentDetailsMissing:
                        hr_ui::snack(this, l.text("Fill in the establishment's wage-file details under Company Profile first.",
                                                  "أكمل بيانات ملف الأجور للمنشأة في ملف الشركة أولاً."));
                        break;
                    case WpsRefusal::employeeDetailsMissing:
                        // This refusal carries names, so the message can say whose details are
                        // missing.
                        hr_ui::snack(this, l.text("Add a national ID or iqama and an IBAN for: ", "أضف رقم الهوية أو الإقامة ورقم الآيبان لـ: ") +
                                               joinedWhereRightToLeft(refusal.names(), QStringLiteral(", ")) + u'.');
                        break;
                    case WpsRefusal::nothingToPay:
                        hr_ui::snack(this, l.text("There is nothing to pay.", "لا يوجد ما يُدفع."));
                        break;
                }
            } catch (...) {
                hr_ui::snack(this, hr_ui::errorSentence(this, error));
            }
            setSaving(false);
        });
}

bool WagesFileButton::event(QEvent* event) {
    // Passing the current flag renews the text in the new language without ending a save in
    // progress.
    if (event->type() == kUiScopeChangedEvent) setSaving(saving_);
    return QWidget::event(event);
}

// ---- Run lines -----------------------------------------------------------------------------

RunLines::RunLines(HrContext& hr, PayrollRun run, Currency currency, QWidget* parent)
    : QWidget(parent), hr_(hr), run_(std::move(run)), currency_(std::move(currency)) {
    setObjectName(QStringLiteral("runLines-%1").arg(run_.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 0, 8);
    // The rows have a layout of their own, which showLines can empty without touching the outer
    // margins.
    list_ = new QVBoxLayout;
    layout->addLayout(list_);
    const PayrollRepository& payroll = hr_.payroll;
    const EmployeeRepository& employees = hr_.employees;
    const std::int64_t runId = run_.id;
    using Data = std::pair<std::vector<PayrollRunLine>, std::vector<Employee>>;
    // Lines and employees come from one query as a pair, so showLines never has one without the
    // other. The result and error callbacks both lead to showLines, which tells the cases apart by
    // looking at data_.
    watchQuery<Data>(hr_.scope.database(), {QStringLiteral("payroll_run_lines"), QStringLiteral("employees"), QStringLiteral("vouchers")},
                     this, [&payroll, &employees, runId] { return Data{payroll.linesFor(runId), employees.allEmployees()}; },
                     data_.onResult([this] { showLines(); }), data_.onError([this] { showLines(); }));
    // Nothing has to have arrived yet; this first call can put up the progress ring.
    showLines();
}

// Rebuilds the whole list each time: an error comes first, then the ring while loading, then one
// row for each pay line.
void RunLines::showLines() {
    hr_ui::clearLayout(list_);
    if (data_.error()) return list_->addWidget(new ErrorState(data_.error(), this));
    if (!data_.isLoaded()) return list_->addWidget(new ProgressRing(this), 0, Qt::AlignHCenter);
    const AppLocalizations& l = AppLocalizations::require(this);
    // Indexing the employees by id saves searching the list again for each line.
    std::map<std::int64_t, Employee> byId;
    for (const Employee& e : data_->second) byId.emplace(e.id, e);
    for (const PayrollRunLine& line : data_->first) {
        const auto found = byId.find(line.employeeId);
        // A line whose employee is not found is still shown, under "#" and the id, and its payslip
        // is opened with no employee.
        const std::optional<Employee> employee = found == byId.end() ? std::nullopt : std::optional(found->second);
        auto* row = new QHBoxLayout;
        row->addWidget(new StyledLabel(employee ? employee->name : QStringLiteral("#%1").arg(line.employeeId), TextStyles::body(), this), 1);
        // Where the net pay is not recorded, the gross pay stands in for it under the same label.
        row->addWidget(new StyledLabel(l.text("Net pay", "صافي الأجر") + QStringLiteral(": ") +
                                           hr_formats::money(line.netPayMinor.value_or(line.grossPayMinor), currency_),
                                       TextStyles::body(), this));
        auto* payslip = new QPushButton(l.text("Payslip", "قسيمة الراتب"), this);
        payslip->setObjectName(QStringLiteral("payslip-%1").arg(line.employeeId));
        hr_ui::setVariant(payslip, "text");
        payslip->setAutoDefault(false);
        // Line and employee are captured as copies, because the handler runs later and a new
        // result may have replaced data_ by then.
        connect(payslip, &QPushButton::clicked, this, [this, line, employee] {
            PayslipDialog dialog(hr_, run_, line, employee, currency_, this);
            dialog.exec();
        });
        row->addWidget(payslip);
        list_->addLayout(row);
    }
}

// ---- Payroll section -----------------------------------------------------------------------

PayrollSection::PayrollSection(HrContext& hr, QWidget* parent) : QWidget(parent), hr_(hr) {
    setObjectName(QStringLiteral("payrollSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    const HrLookups& lookups = hr_.lookups;
    // The currencies are read once, while ledgers, employees and runs are watched. The base
    // currency is therefore settled when the form is built and does not change afterwards.
    hr_.scope.database().submit<std::vector<Currency>>(
        this, [&lookups] { return lookups.currencies(); }, currencies_.onResult([this] { resolve(); }),
        currencies_.onError([this] { resolve(); }));
    hr_.lookups.watchLedgers(this, ledgers_.onResult([this] { resolve(); }), ledgers_.onError([this] { resolve(); }));
    hr_.employees.watchEmployees(this, employees_.onResult([this] { resolve(); }), employees_.onError([this] { resolve(); }));
    // The runs are no condition for the form: they go to showRuns, which shows their error or ring
    // in its own place while the rest can be used.
    hr_.payroll.watchRuns(this, runs_.onResult([this] { showRuns(); }), runs_.onError([this] { showRuns(); }));
    resolve();
}

// Finds the box by its object name; null when no row has been built for the employee.
QCheckBox* PayrollSection::includeBox(std::int64_t employeeId) const {
    return findChild<QCheckBox*>(QStringLiteral("include-%1").arg(employeeId));
}

// Looks in the map rather than in the rows, since a field is kept there across rebuilds. Null
// means the employee has never had a row.
QLineEdit* PayrollSection::deductionField(std::int64_t employeeId) const {
    const auto it = deductions_.find(employeeId);
    return it == deductions_.end() ? nullptr : it->second;
}

// Has two phases. Before the form exists, each arriving list checks whether all three are in;
// afterwards the same callbacks only refresh the pickers and the employees, so what was entered
// stays.
void PayrollSection::resolve() {
    if (form_) {
        showLedgers();
        showEmployees();
        return;
    }
    // The first list still loading or failed decides what the whole section shows.
    const bool ready = hr_ui::resolveSection(
        this, layout_, status_, currencies_.error() ? currencies_.error() : ledgers_.error() ? ledgers_.error() : employees_.error(),
        currencies_.isLoaded() && !HrLookups::baseOf(*currencies_), currencies_.isLoaded() && ledgers_.isLoaded() && employees_.isLoaded());
    if (!ready) return;
    // resolveSection has returned true, so a base currency exists. The code below relies on that
    // where it dereferences base_ without a check.
    base_ = HrLookups::baseOf(*currencies_);
    buildForm();
}

// Called once, from resolve. It creates the widgets without texts, connects them, and only then
// fills in labels and data, because those methods use the widgets made here.
void PayrollSection::buildForm() {
    form_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    label_ = new QLineEdit(form_);
    label_->setObjectName(QStringLiteral("periodLabel"));
    labelBox_ = new FormField(label_, form_);
    layout->addWidget(labelBox_);

    const QDate today = hr_.scope.clock()().date();
    // The period starts out as the current month by the scope's clock. On 15 July it runs from 1
    // July to 1 August less one day, 31 July, which gives the right end for months of any length.
    const QDate first(today.year(), today.month(), 1);
    start_ = hr_ui::dateField(first, QStringLiteral("periodStart"), form_);
    end_ = hr_ui::dateField(first.addMonths(1).addDays(-1), QStringLiteral("periodEnd"), form_);
    startBox_ = new FormField(start_, form_);
    endBox_ = new FormField(end_, form_);
    auto* dates = new QHBoxLayout;
    dates->addWidget(startBox_, 1);
    dates->addWidget(endBox_, 1);
    layout->addLayout(dates);

    // The index fixes each picker's role: 0 salary expense, 1 salary payable, 2 GOSI expense, 3
    // GOSI payable, 4 other deductions. The labels in retranslate and the request in runPayroll
    // count on this order.
    for (int i = 0; i < 5; ++i) {
        pickers_[i] = new ChoiceBox(form_);
        pickers_[i]->setObjectName(QStringLiteral("ledger-%1").arg(i));
        pickerBoxes_[i] = new FormField(pickers_[i], form_);
    }
    // Puts pickers 0 and 1 on one row and 2 and 3 on the next; the fifth gets a row to itself.
    for (int pair = 0; pair < 2; ++pair) {
        auto* row = new QHBoxLayout;
        row->addWidget(pickerBoxes_[pair * 2], 1);
        row->addWidget(pickerBoxes_[pair * 2 + 1], 1);
        layout->addLayout(row);
    }
    layout->addWidget(pickerBoxes_[4]);

    employeesHeading_ = new StyledLabel(TextStyles::labelMedium(), form_);
    layout->addWidget(employeesHeading_);
    employeeList_ = new QVBoxLayout;
    employeeList_->setSpacing(2);
    layout->addLayout(employeeList_);
    messageLabel_ = new StyledLabel(TextStyles::danger(), form_);
    messageLabel_->setObjectName(QStringLiteral("payrollMessage"));
    messageLabel_->setWordWrap(true);
    messageLabel_->hide();
    layout->addWidget(messageLabel_);
    run_ = new QPushButton(form_);
    run_->setObjectName(QStringLiteral("runPayroll"));
    run_->setAutoDefault(false);
    auto* actions = new QHBoxLayout;
    actions->addWidget(run_);
    actions->addStretch();
    layout->addLayout(actions);
    auto* divider = new QFrame(form_);
    divider->setProperty("divider", true);
    layout->addWidget(divider);
    runsHeading_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, form_);
    layout->addWidget(runsHeading_);
    runList_ = new QVBoxLayout;
    runList_->setSpacing(0);
    layout->addLayout(runList_);
    layout_->addWidget(form_);
    layout_->addStretch();

    connect(run_, &QPushButton::clicked, this, [this] { runPayroll(); });
    // Enter in the label field starts a run just as the button does, and does so even while the
    // button is disabled; runPayroll guards against that.
    connect(label_, &QLineEdit::returnPressed, this, [this] { runPayroll(); });
    // The employees' rows watch themselves as they are built.
    for (QWidget* field : std::initializer_list<QWidget*>{label_, start_, end_}) onUserEdits(field, this, [this] { setMessage({}); });
    // A message belongs to the last attempt, so changing a ledger takes it away.
    for (ChoiceBox* picker : pickers_) onUserEdits(picker, this, [this] { setMessage({}); });
    retranslate();
    showLedgers();
    showEmployees();
    // The runs may have arrived before the form, when showRuns returned without doing anything;
    // this call shows them now.
    showRuns();
    setRunning(false);
}

// All five pickers offer the same ledgers, and each keeps its own choice through the refill.
void PayrollSection::showLedgers() {
    if (!form_ || !ledgers_.isLoaded()) return;
    for (ChoiceBox* picker : pickers_) hr_ui::fillLedgerPicker(picker, *ledgers_);
}

// Rebuilds the employee rows from the current list while keeping ticks and typed amounts. It also
// runs after a language change, as the rows take their texts when they are built.
void PayrollSection::showEmployees() {
    if (!form_ || !employees_.isLoaded()) return;
    for (auto& [id, field] : deductions_) {
        // Deleting a row deletes its children, so each deduction field is moved to the section
        // first. After clearLayout it would be too late, and deductions_ would be left with
        // pointers to deleted fields.
        field->setParent(this);
        field->hide();
    }
    hr_ui::clearLayout(employeeList_);
    const AppLocalizations& l = AppLocalizations::require(this);
    for (const Employee& employee : *employees_) {
        auto* row = new QWidget(form_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("include-%1").arg(employee.id));
        box->setAccessibleName(employee.name);
        // The tick is restored from ticked_ before the toggled handler below is connected, so
        // restoring it does not change the list.
        box->setChecked(std::find(ticked_.begin(), ticked_.end(), employee.id) != ticked_.end());
        texts->addWidget(hr_ui::labelledCheckBox(box, new StyledLabel(employee.name, TextStyles::body(), row), row));
        auto* category = new StyledLabel(gosiCategoryLabel(l.language(), employee.gosiCategory), TextStyles::secondary(), row);
        category->setContentsMargins(24, 0, 24, 0);
        texts->addWidget(category);
        rowLayout->addLayout(texts, 1);
        // Indexing adds a null entry for a new employee, and the reference lets the new field be
        // stored straight into it. On later rebuilds the same field comes back with its text.
        QLineEdit*& field = deductions_[employee.id];
        if (!field) {
            field = new QLineEdit(this);
            field->setObjectName(QStringLiteral("deduction-%1").arg(employee.id));
            // Connected only when the field is created; doing it on every rebuild would pile up
            // connections on a field that survives.
            onUserEdits(field, this, [this] { setMessage({}); });
        }
        // Named above the box, not only by a placeholder, so a typed amount still says what it is.
        auto* named = new FormField(field, row);
        named->setLabel(l.text("Other deduction", "استقطاع آخر"));
        field->setPlaceholderText(QString());
        field->setFixedWidth(150);
        // Undoes the explicit hide from the start of this method, which showing the parent alone
        // would not. The wrapper around it decides whether the field is seen.
        field->show();
        // The deduction is offered only for a ticked employee. Unticking hides the field but keeps
        // its text, which runPayroll then leaves out.
        named->setVisible(box->isChecked());
        rowLayout->addWidget(named, 0, Qt::AlignBottom);
        const std::int64_t id = employee.id;
        onUserEdits(box, row, [this] { setMessage({}); });
        connect(box, &QCheckBox::toggled, this, [this, id, named](bool on) {
            // Erasing first keeps an id from being listed twice. The list is in order of ticking:
            // ticking 3 and 1, then unticking and ticking 3 again, gives 1, 3.
            std::erase(ticked_, id);
            if (on) ticked_.push_back(id);
            named->setVisible(on);
        });
        employeeList_->addWidget(row);
    }
}

// Redraws the list of runs from runs_ and openRunId_. It is called for new data, a language change
// and the opening or closing of a run.
void PayrollSection::showRuns() {
    if (!form_) return;
    hr_ui::clearLayout(runList_);
    if (runs_.error()) return runList_->addWidget(new ErrorState(runs_.error(), form_));
    if (!runs_.isLoaded()) return runList_->addWidget(new ProgressRing(form_), 0, Qt::AlignHCenter);
    const AppLocalizations& l = AppLocalizations::require(this);
    for (const PayrollRunListItem& item : *runs_) {
        // An empty openRunId_ equals no id, so no run is open then; since it holds a single id, at
        // most one is open at a time.
        const bool isOpen = openRunId_ == item.run.id;
        auto* row = new QWidget(form_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        QString state;
        // The state is worded here on each redraw, and only a posted run names its voucher.
        switch (item.state) {
            case PayrollRunState::posted:
                state = l.text("Posted as voucher #", "رُحّل كسند رقم ") + QString::number(item.voucherId.value_or(0));
                break;
            case PayrollRunState::pendingApproval:
                state = l.text("Pending approval", "بانتظار الاعتماد");
                break;
            case PayrollRunState::rejected:
                state = l.text("Rejected", "مرفوض");
                break;
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new StyledLabel(item.run.periodLabel, TextStyles::bodyStrong(), row));
        auto* subtitle = new StyledLabel(state, TextStyles::secondary(), row);
        subtitle->setObjectName(QStringLiteral("runState-%1").arg(item.run.id));
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        // The button gets this run and the base currency, whose number of decimals goes into the
        // wages file.
        rowLayout->addWidget(new WagesFileButton(hr_, item.run, *base_, row));
        auto* expand = new QPushButton(row);
        expand->setAutoDefault(false);
        hr_ui::setVariant(expand, "text");
        expand->setObjectName(QStringLiteral("openRun-%1").arg(item.run.id));
        expand->setText(isOpen ? QStringLiteral("▴") : QStringLiteral("▾"));
        expand->setAccessibleName(item.run.periodLabel);
        // The handler keeps the id rather than a reference to the item, because the list behind
        // runs_ can be replaced before the click.
        const std::int64_t runId = item.run.id;
        connect(expand, &QPushButton::clicked, this, [this, runId] {
            // A click on the open run closes it, and a click on another switches to that one: with
            // 4 open, clicking 4 leaves none and clicking 7 opens 7.
            openRunId_ = openRunId_ == runId ? std::nullopt : std::optional(runId);
            // This discards the row of the very button whose click is being handled, which works
            // because clearLayout puts the deletion off.
            showRuns();
            if (QWidget* again = findChild<QWidget*>(QStringLiteral("openRun-%1").arg(runId))) again->setFocus();
        });
        rowLayout->addWidget(expand);
        runList_->addWidget(row);
        // The lines go straight below their run's row. A redraw creates them anew, so an open run
        // starts its query again.
        if (isOpen) runList_->addWidget(new RunLines(hr_, item.run, *base_, form_));
    }
}

// Without a selection the picker's data is an invalid QVariant, which becomes an empty result
// rather than ledger id 0.
std::optional<std::int64_t> PayrollSection::pickedLedger(int index) const {
    const QVariant data = pickers_[index]->currentData();
    return data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt;
}

// Keeps the flag, the button's text and its enabled state together. The flag is stored first, so
// it holds even while there is no button yet.
void PayrollSection::setRunning(bool running) {
    running_ = running;
    if (!run_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    run_->setText(running ? l.text("Running…", "جارٍ التشغيل…") : l.text("Run Payroll", "تشغيل الرواتب"));
    run_->setEnabled(!running);
}

void PayrollSection::setMessage(const QString& text) {
    message_ = text;
    hr_ui::showMessage(messageLabel_, text);
}

// Checks the form in order, stopping at the first problem with a message, then sends a snapshot of
// it to the repository. Finer rules, such as overlapping periods or negative net pay, come back as
// refusals and are worded in the error callback.
void PayrollSection::runPayroll() {
    // The disabled button does not stop the Enter key in the label field, so running_ is what
    // prevents a second run.
    if (running_ || !form_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString label = label_->text().trimmed();
    if (label.isEmpty() || ticked_.empty()) {
        return setMessage(l.text("A period label and at least one employee are required", "يلزم تسمية فترة وموظف واحد على الأقل"));
    }
    // Only the first two ledgers are demanded here. The other three may stay empty, and the
    // repository refuses the run if it turns out to need them.
    if (!pickedLedger(0) || !pickedLedger(1)) {
        return setMessage(l.text("Select both the Salary Expense and Salary Payable ledgers", "اختر حسابي مصروف الرواتب والرواتب المستحقة معاً"));
    }
    std::map<std::int64_t, BigInt> deductions;
    // Going through the ticked ids leaves out amounts typed for employees who have since been
    // unticked.
    for (const std::int64_t id : ticked_) {
        const QLineEdit* field = deductionField(id);
        const QString text = field ? field->text().trimmed() : QString();
        // Blank and zero both leave the employee out of the map. With two decimals, 150.50 goes in
        // as 15050.
        if (text.isEmpty()) continue;
        const std::optional<BigInt> amount = Money::tryParseMinorUnits(text, base_->decimalPlaces);
        // One unreadable amount stops the whole run before anything is sent, so nobody is paid
        // without the deduction meant for them.
        if (!amount) return setMessage(hr_ui::amountsNotNumbers(this));
        if (*amount != 0) deductions[id] = *amount;
    }
    std::map<std::int64_t, QString> names;
    // The names are fixed now and captured by the error callback, so a refusal can name its
    // employees even if the list has changed meanwhile.
    for (const Employee& e : *employees_) names[e.id] = e.name;

    // From here on the outcome comes through one of the two callbacks, and each of them begins by
    // releasing the button.
    setRunning(true);
    setMessage({});
    // The request holds plain values and is copied into the job, so edits made while it runs have
    // no effect on it. Both dates are given as midnight, which makes periodEnd the start of the
    // last day.
    const PayrollRunRequest request{.currencyId = base_->id,
                                    .employeeIds = ticked_,
                                    .otherDeductions = deductions,
                                    .periodStart = QDateTime(start_->date(), QTime(0, 0)),
                                    .periodEnd = QDateTime(end_->date(), QTime(0, 0)),
                                    .periodLabel = label,
                                    .salaryExpenseLedgerId = *pickedLedger(0),
                                    .salaryPayableLedgerId = *pickedLedger(1),
                                    .gosiExpenseLedgerId = pickedLedger(2),
                                    .gosiPayableLedgerId = pickedLedger(3),
                                    .deductionsLedgerId = pickedLedger(4)};
    const PayrollRepository& payroll = hr_.payroll;
    hr_.scope.database().submit<std::int64_t>(
        this, [&payroll, request] { return payroll.runPayroll(request); },
        [this](std::int64_t) {
            setRunning(false);
            // Unticking a box fires its toggled handler, which erases the id from ticked_. The
            // loop therefore walks a copy; iterating over the list itself would break.
            for (const std::int64_t id : std::vector(ticked_)) {
                if (QCheckBox* box = includeBox(id)) box->setChecked(false);
            }
            // Ids without a box on screen were not removed by the loop, so the rest is cleared
            // here.
            ticked_.clear();
            // Empties every field, including those of employees who were not in this run. Dates
            // and ledgers stay as chosen for the next one.
            for (auto& [id, field] : deductions_) field->clear();
            label_->clear();
        },
        [this, names](std::exception_ptr error) {
            // Nothing typed or ticked is cleared on failure, so the entries can be corrected and
            // sent again.
            setRunning(false);
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                std::rethrow_exception(error);
            } catch (const PayrollRefusedException& refusal) {
                QStringList who;
                for (const std::int64_t id : refusal.employeeIds()) {
                    const auto name = names.find(id);
                    // An id without a known name appears as "#" and the number, so no refused
                    // employee drops out of the message.
                    who << (name == names.end() ? QStringLiteral("#%1").arg(id) : name->second);
                }
                const QString joined = joinedWhereRightToLeft(who, QStringLiteral(", "));
                // The names are added only where the reason concerns particular employees; the
                // other messages stand by themselves.
                switch (refusal.reason()) {
                    case PayrollRefusal::noEmployees:
                        return setMessage(l.text("A period label and at least one employee are required", "يلزم تسمية فترة وموظف واحد على الأقل"));
                    case PayrollRefusal::nothingToPay:
                        return setMessage(l.text("There is nothing to pay.", "لا يوجد ما يُدفع."));
                    case PayrollRefusal::alreadyRun:
                        return setMessage(l.text("Already paid for part of this period: ", "مدفوع له عن جزء من هذه الفترة: ") + joined + u'.');
                    case PayrollRefusal::gosiLedgersNeeded:
                        return setMessage(l.text("Choose the GOSI expense and GOSI payable ledgers.", "اختر حسابي مصروف التأمينات والتأمينات المستحقة."));
                    case PayrollRefusal::deductionsLedgerNeeded:
                        return setMessage(l.text("Choose a ledger for the other deductions.", "اختر حساباً للاستقطاعات الأخرى."));
                    case PayrollRefusal::negativeNetPay:
                        return setMessage(l.text("Deductions are more than the pay of: ", "الاستقطاعات أكثر من أجر: ") + joined + u'.');
                    case PayrollRefusal::negativeDeduction:
                        return setMessage(l.text("Amounts cannot be negative.", "لا يمكن أن تكون المبالغ سالبة."));
                    case PayrollRefusal::periodEndsBeforeItStarts:
                        return setMessage(l.text("The period ends before it starts. Check the two dates.", "نهاية الفترة قبل بدايتها. راجع التاريخين."));
                    case PayrollRefusal::employeeNotPayable:
                        return setMessage(l.text("Listed twice, or no longer employed: ", "مكرر في القائمة، أو لم يعد موظفًا: ") + joined + u'.');
                }
            } catch (const ApprovalRequiredException& held) {
                // Being held for approval arrives as an exception but gets its own sentence with
                // the request number, without the words about a failed run.
                return setMessage(hr_ui::heldForApproval(this, held.approvalRequestId()));
            } catch (...) {
            }
            // Reached only by errors that no branch above has worded, since those return.
            setMessage(l.text("Could not run payroll: ", "تعذّر تشغيل الرواتب: ") + hr_ui::errorSentence(this, error));
        });
}

void PayrollSection::retranslate() {
    if (!form_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // The example period is set apart inside the Arabic label, so its digits and hyphen keep their
    // order in right-to-left text.
    static_cast<FormField*>(labelBox_)->setLabel(
        l.text(QStringLiteral("Period label (e.g. 2026-07)"), QStringLiteral("تسمية الفترة (مثال: ") + isolatedIn(l.language(), QStringLiteral("2026-07")) + u')'));
    static_cast<FormField*>(startBox_)->setLabel(l.text("Period start", "بداية الفترة"));
    static_cast<FormField*>(endBox_)->setLabel(l.text("Period end", "نهاية الفترة"));
    // These labels follow the picker indices set up in buildForm; reordering one without the other
    // would put a name on the wrong ledger.
    const QString labels[5] = {l.text("Salary Expense ledger", "حساب مصروف الرواتب"), l.text("Salary Payable ledger", "حساب الرواتب المستحقة"),
                               l.text("GOSI expense ledger", "حساب مصروف التأمينات"), l.text("GOSI payable ledger", "حساب التأمينات المستحقة"),
                               l.text("Ledger for other deductions (advances, loans)", "حساب الاستقطاعات الأخرى (السلف والقروض)")};
    for (int i = 0; i < 5; ++i) static_cast<FormField*>(pickerBoxes_[i])->setLabel(labels[i]);
    employeesHeading_->setText(l.text("Employees to include", "الموظفون المشمولون"));
    runsHeading_->setText(l.text("Recent runs", "التشغيلات الأخيرة"));
    // Renews the button's text for its present state, so a language change during a run leaves it
    // disabled.
    setRunning(running_);
}

bool PayrollSection::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // Employee and run rows carry texts from when they were built, so they are built again
        // instead of relabelled. Ticks, typed amounts and the open run survive because they are
        // kept outside the rows.
        showEmployees();
        showRuns();
    }
    return QWidget::event(event);
}
