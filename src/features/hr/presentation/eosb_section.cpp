/*
 * Shows the end-of-service award of each employee and posts it as an accrual to two chosen
 * ledgers. EosbSection gathers currencies, ledgers and employees, and resolve() builds the form
 * once all three are there. The pickers' choices are handed to each EosbRow when it is made, so a
 * new choice rebuilds the rows. A row works alone after that: it calculates its figures, submits
 * its own posting and shows its own refusal.
 */
#include "features/hr/presentation/eosb_section.h"

#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/localization/bidi_isolate.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/hr/employee_repository.h"
#include "data/hr/eosb_calculation_engine.h"
#include "data/hr/hr_lookups.h"
#include "data/hr/payroll_repository.h"
#include "data/providers/company_scope.h"
#include "data/repositories/approval_required_exception.h"
#include "features/hr/presentation/hr_formats.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The most room a row's refusal takes beside its figures.
constexpr int kMessageWidth = 320;
}  // namespace

// Copies the employee, currency and ledger ids, which stay fixed for the row's life. Changed data
// reaches the screen through a new row, not through an update of this one.
EosbRow::EosbRow(HrContext& hr, Employee employee, Currency currency, std::optional<std::int64_t> expenseLedgerId,
                 std::optional<std::int64_t> liabilityLedgerId, QWidget* parent)
    : QWidget(parent),
      hr_(hr),
      employee_(std::move(employee)),
      currency_(std::move(currency)),
      expenseLedgerId_(expenseLedgerId),
      liabilityLedgerId_(liabilityLedgerId) {
    setObjectName(QStringLiteral("eosbRow-%1").arg(employee_.id));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    headline_ = new StyledLabel(TextStyles::bodyStrong(), this);
    detail_ = new StyledLabel(TextStyles::labelMedium(), this);
    texts->addWidget(headline_);
    texts->addWidget(detail_);
    layout->addLayout(texts, 1);
    // Calculated as of the company clock's present moment. The award is set here and not again,
    // while retranslate() recalculates the figures for the texts beside it.
    const EosbResult figures = EosbCalculationEngine::calculate(employee_, hr_.scope.clock()());
    // At the right of its place in both languages, the rows' awards given one width (see
    // EosbSection::lineUpAwards): a figure reads left to right in Arabic too, so awards of different
    // lengths line up by their last digit only there.
    auto* award = new FigureText(Money(figures.awardMinor, currency_.decimalPlaces, currency_.symbol), this, std::nullopt, false, false,
                                 Qt::AlignRight | Qt::AlignAbsolute);
    award->setObjectName(QStringLiteral("award"));
    layout->addWidget(award);
    post_ = new QPushButton(this);
    post_->setObjectName(QStringLiteral("postAccrual"));
    post_->setAutoDefault(false);
    hr_ui::setVariant(post_, "text");
    layout->addWidget(post_);
    messageLabel_ = new StyledLabel(TextStyles::danger(), this);
    messageLabel_->setObjectName(QStringLiteral("accrualMessage"));
    // A refusal is read whole: it wraps within its width rather than being cut short.
    messageLabel_->setMaximumWidth(kMessageWidth);
    messageLabel_->setWordWrap(true);
    messageLabel_->hide();
    layout->addWidget(messageLabel_);
    connect(post_, &QPushButton::clicked, this, [this] { post(); });
    retranslate();
}

void EosbRow::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const EosbResult figures = EosbCalculationEngine::calculate(employee_, hr_.scope.clock()());
    const QString years = QString::number(figures.yearsOfService, 'f', 1);
    headline_->setText(isolatedIn(l.language(), employee_.name) + QStringLiteral(" — ") + years + l.text(" yrs", " سنة"));
    const QString wage = hr_formats::money(figures.monthlyWageMinor, currency_);
    const QString resigning = hr_formats::money(figures.resignationAwardMinor, currency_);
    // Passing both values to one arg() call replaces them in a single pass, so a percent sign
    // inside an amount cannot be taken for a place marker.
    detail_->setText(l.text(QStringLiteral("On a wage of %1; resigning today would pay %2").arg(wage, resigning),
                            QStringLiteral("على أجر %1؛ الاستقالة اليوم تستحق %2").arg(wage, resigning)));
    // Rewords the button without changing whether a posting is under way.
    setPosting(posting_);
}

void EosbRow::setPosting(bool posting) {
    posting_ = posting;
    const AppLocalizations& l = AppLocalizations::require(this);
    post_->setText(posting ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Post Accrual", "ترحيل الاستحقاق"));
    // The button needs both ledgers as well as no posting in progress, so with either picker unset
    // it stays disabled.
    post_->setEnabled(!posting && expenseLedgerId_ && liabilityLedgerId_);
}

void EosbRow::setMessage(const QString& text) {
    message_ = text;
    // As wide as the sentence up to the room the row gives it, so a long one wraps in two lines
    // rather than a narrow column.
    const int natural = messageLabel_->fontMetrics().horizontalAdvance(text) + 1;
    // A sentence 200 pixels wide gets 201, the spare pixel keeping it on one line; one of 500 is
    // held to 320 and wraps. The width is set before the text is shown.
    messageLabel_->setFixedWidth(std::min(kMessageWidth, natural));
    hr_ui::showMessage(messageLabel_, text);
}

// Submits one accrual for this employee and locks the button until the answer comes. The test
// repeats the button's own conditions because the ledger ids are dereferenced below.
void EosbRow::post() {
    if (posting_ || !expenseLedgerId_ || !liabilityLedgerId_) return;
    setPosting(true);
    setMessage({});
    // The job gets copies of the row's values and a reference to the repository, so it does not
    // read the row while it runs.
    const PayrollRepository& payroll = hr_.payroll;
    const std::int64_t currencyId = currency_.id;
    const Employee employee = employee_;
    const std::int64_t expense = *expenseLedgerId_;
    const std::int64_t liability = *liabilityLedgerId_;
    hr_.scope.database().submit<std::int64_t>(
        this, [&payroll, currencyId, employee, expense, liability] { return payroll.postEosbAccrual(currencyId, employee, expense, liability); },
        [this](std::int64_t) { setPosting(false); },
        [this](std::exception_ptr error) {
            // Unlocked before the error is sorted out, so every outcome leaves the button ready
            // for another try.
            setPosting(false);
            try {
                // Rethrowing is the way to learn the type behind an exception_ptr. A posting held
                // for approval gets its own sentence with the request's id; everything else falls
                // through to the general one.
                std::rethrow_exception(error);
            } catch (const ApprovalRequiredException& held) {
                return setMessage(hr_ui::heldForApproval(this, held.approvalRequestId()));
            } catch (...) {
            }
            setMessage(hr_ui::errorSentence(this, error));
        });
}

bool EosbRow::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

// Starts one read and two watches whose results may come in any order. Until the form exists each
// of them leads to resolve(), which checks whether the rest has arrived.
EosbSection::EosbSection(HrContext& hr, QWidget* parent) : QWidget(parent), hr_(hr) {
    setObjectName(QStringLiteral("eosbSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    const HrLookups& lookups = hr_.lookups;
    hr_.scope.database().submit<std::vector<Currency>>(
        this, [&lookups] { return lookups.currencies(); }, currencies_.onResult([this] { resolve(); }),
        currencies_.onError([this] { resolve(); }));
    // Once shown, a change of the ledgers (every posting moves a balance) leaves the rows and their
    // messages alone; only a change of the employees builds them again.
    hr_.lookups.watchLedgers(this, ledgers_.onResult([this] { form_ ? showLedgers() : resolve(); }), ledgers_.onError([this] { resolve(); }));
    // A new employee list replaces the rows, and with them any refusal they were showing.
    hr_.employees.watchEmployees(this, employees_.onResult([this] { form_ ? showRows() : resolve(); }),
                                 employees_.onError([this] { resolve(); }));
    // Gives the section its first state without waiting for a result.
    resolve();
}

// Looks the row up by name as a plain widget. The cast gives null both when nothing was found and
// when the widget is of another type.
EosbRow* EosbSection::rowOf(std::int64_t employeeId) const {
    return dynamic_cast<EosbRow*>(findChild<QWidget*>(QStringLiteral("eosbRow-%1").arg(employeeId)));
}

// An item without data means no ledger is chosen. The empty result travels into the rows and keeps
// their buttons disabled.
std::optional<std::int64_t> EosbSection::picked(const ChoiceBox* picker) const {
    const QVariant data = picker->currentData();
    return data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt;
}

void EosbSection::resolve() {
    // The form is built one time. After that, calls return here and leave the section as it
    // stands.
    if (form_) return;
    // Passes on the first error in the order currencies, ledgers, employees, then whether the
    // currencies came without a base currency, then whether everything is loaded.
    const bool ready = hr_ui::resolveSection(
        this, layout_, status_, currencies_.error() ? currencies_.error() : ledgers_.error() ? ledgers_.error() : employees_.error(),
        currencies_.isLoaded() && !HrLookups::baseOf(*currencies_), currencies_.isLoaded() && ledgers_.isLoaded() && employees_.isLoaded());
    if (!ready) return;
    // showRows() dereferences base_ without a test, so it has to be set before form_ exists.
    base_ = HrLookups::baseOf(*currencies_);
    form_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    note_ = new StyledLabel(TextStyles::labelMedium(), form_);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    expense_ = new ChoiceBox(form_);
    expense_->setObjectName(QStringLiteral("eosbExpense"));
    liability_ = new ChoiceBox(form_);
    liability_->setObjectName(QStringLiteral("eosbLiability"));
    expenseBox_ = new FormField(expense_, form_);
    liabilityBox_ = new FormField(liability_, form_);
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(expenseBox_, 1);
    pickers->addWidget(liabilityBox_, 1);
    layout->addLayout(pickers);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    layout->addLayout(rows_);
    layout_->addWidget(form_);
    layout_->addStretch();
    connect(expense_, &QComboBox::currentIndexChanged, this, [this] { showRows(); });
    connect(liability_, &QComboBox::currentIndexChanged, this, [this] { showRows(); });
    retranslate();
    // The pickers are filled before the rows, which take their ledger ids from them. The explicit
    // showRows() makes sure there are rows even if filling changes no selection.
    showLedgers();
    showRows();
}

// Both pickers offer the same ledgers. Nothing here prevents choosing one ledger for both sides.
void EosbSection::showLedgers() {
    if (!form_ || !ledgers_.isLoaded()) return;
    for (ChoiceBox* picker : {expense_, liability_}) hr_ui::fillLedgerPicker(picker, *ledgers_);
}

// Throws the rows away and makes new ones with the ledgers picked now. The awards are lined up
// last because their common width depends on all of them.
void EosbSection::showRows() {
    if (!form_ || !employees_.isLoaded()) return;
    hr_ui::clearLayout(rows_);
    for (const Employee& employee : *employees_) {
        rows_->addWidget(new EosbRow(hr_, employee, *base_, picked(expense_), picked(liability_), form_));
    }
    lineUpAwards();
}

void EosbSection::lineUpAwards() {
    // Rows taken down stay hidden until they are deleted; lineUpIn passes them by.
    if (form_) FigureText::lineUpIn(form_);
}

// Covers the note and the picker labels only; each row rewords itself in its own event().
void EosbSection::retranslate() {
    if (!form_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    note_->setText(l.text("Standard KSA Labor Law approximation: half a month's salary per year for the first five years, a full month "
                          "per year after that. For planning, not a substitute for legal advice.",
                          "تقدير تقريبي وفق نظام العمل السعودي: نصف شهر عن كل سنة لأول خمس سنوات، وشهر كامل عن كل سنة بعدها. للتخطيط فقط، "
                          "وليس بديلاً عن الاستشارة القانونية."));
    expenseBox_->setLabel(l.text("EOSB Expense ledger", "حساب مصروف مكافأة نهاية الخدمة"));
    liabilityBox_->setLabel(l.text("EOSB Liability ledger", "حساب التزام مكافأة نهاية الخدمة"));
}

bool EosbSection::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // A new theme may set figures in another size.
        lineUpAwards();
    }
    return QWidget::event(event);
}
