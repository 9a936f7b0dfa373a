/*
 * Collects the name, optional parent, currency and fiscal year start of a new company, then
 * creates and opens it. Choosing a start date passes through setStart, which updates the shown end
 * of the year. The button leads to createCompany, which checks the name, runs the creation as a
 * registry job and hands the new database to the active company controller. The flag creating_
 * covers the time of the job, and retranslate turns it into the button's text and enabled state,
 * so it has to be called after the flag changes. The owner supplies the parent choices through
 * setCompanies and closes the form in the cancel callback.
 */
#include "features/company/presentation/create_company_form.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/repositories/company_repository.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

QString isoDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// Built once on first use and shared by the currency box and createCompany, which looks up the
// symbol by the chosen code.
const std::vector<CreateCompanyForm::CurrencyChoice>& CreateCompanyForm::currencyChoices() {
    static const std::vector<CurrencyChoice> choices = {
        {"INR", QStringLiteral("₹")}, {"USD", "$"},   {"SAR", "SAR"},
        {"AED", "AED"},               {"GBP", QStringLiteral("£")}, {"EUR", QStringLiteral("€")},
    };
    return choices;
}

// A start of 1 April 2025 gives 1 April 2026 and then 31 March 2026. A start of 29 February 2024
// gives 1 February 2025 plus 28 days, which is 1 March, and so ends on 28 February 2025; asking
// QDate for 29 February 2025 directly would yield an invalid date.
QDate CreateCompanyForm::lastDayOf(const QDate& start) {
    // The same month and day a year on, counted from the first of the month so that 29 February
    // runs over into 1 March as a calendar would, then one day back.
    return QDate(start.year() + 1, start.month(), 1).addDays(start.day() - 1).addDays(-1);
}

// The proposed start is 1 April of the current calendar year, whatever the month: on 10 February
// 2025 it is 1 April 2025, a date still ahead. The texts are left empty while the widgets are
// built and filled by retranslate at the end.
CreateCompanyForm::CreateCompanyForm(AppContext& context, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), context_(context), onCancel_(std::move(onCancel)),
      start_(QDate(context.now().date().year(), 4, 1)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    title_ = new StyledLabel(TextStyles::labelMedium(), this);
    layout->addWidget(title_);

    // Enter in the name does not create (nothing around the form takes it either): the form is
    // sent with its button, which Enter presses once Tab has brought the focus to it.
    name_ = new QLineEdit(this);
    nameField_ = new FormField(name_, this);
    layout->addWidget(nameField_);

    parent_ = new ChoiceBox(this);
    parentField_ = new FormField(parent_, this);
    // Stays hidden until setCompanies receives at least one company that could be the parent.
    parentField_->hide();
    layout->addWidget(parentField_);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    currency_ = new ChoiceBox(this);
    for (const CurrencyChoice& choice : currencyChoices()) {
        // The entry reads like "USD ($)", but its data is the bare code, which is what
        // createCompany reads back.
        currency_->addItem(QStringLiteral("%1 (%2)").arg(choice.code, choice.symbol), choice.code);
    }
    // The default has to be among the listed codes: findData returns -1 for an unknown one, which
    // would leave the box without a selection.
    currency_->setCurrentIndex(currency_->findData(kDefaultCurrency));
    currencyField_ = new FormField(currency_, this);
    row->addWidget(currencyField_, 1);
    startDate_ = new DateField(start_, QStringLiteral("fiscalYearStart"), this);
    startField_ = new FormField(startDate_, this);
    row->addWidget(startField_, 1);
    layout->addLayout(row);

    ends_ = new StyledLabel(TextStyles::labelMedium(), this);
    layout->addWidget(ends_);
    error_label_ = new StyledLabel(TextStyles::danger(), this);
    error_label_->setWordWrap(true);
    error_label_->hide();
    layout->addWidget(error_label_);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    cancel_ = new QPushButton(this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    create_ = new QPushButton(this);
    actions->addWidget(cancel_);
    actions->addWidget(create_);
    layout->addLayout(actions);

    connect(startDate_, &QDateEdit::dateChanged, this, &CreateCompanyForm::setStart);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    // The last day is worked out at the click from the current start, so both ends of the period
    // belong together.
    connect(create_, &QPushButton::clicked, this, [this] { createCompany(lastDayOf(start_)); });
    retranslate();
}

// Refills the parent box and keeps the user's choice where it still exists. With no list or an
// empty one, the box is emptied and its field hidden.
void CreateCompanyForm::setCompanies(const std::optional<std::vector<Company>>& companies) {
    // Read before clear(), which drops the selection.
    const QVariant chosen = parent_->currentData();
    const bool show = companies && !companies->empty();
    parentField_->setVisible(show);
    parent_->clear();
    if (!show) return;
    // The first entry carries no data and stands for "no parent". Its text is set by retranslate,
    // which relies on it being at index 0.
    parent_->addItem(QString(), QVariant());
    for (const Company& company : *companies) parent_->addItem(company.name, QVariant::fromValue(company.id));
    const int index = chosen.isValid() ? parent_->findData(chosen) : 0;
    // If the chosen company has left the list, findData gives -1 and the choice falls back to
    // entry 0, no parent.
    parent_->setCurrentIndex(std::max(0, index));
    retranslate();
}

void CreateCompanyForm::setStart(const QDate& start) {
    start_ = start;
    // When the date field itself reports the change, the dates already match and nothing is
    // written back. For a start set from code, the blocker keeps setDate from calling this method
    // a second time through dateChanged.
    if (startDate_->date() != start) {
        const QSignalBlocker quiet(startDate_);
        startDate_->setDate(start);
    }
    retranslate();
}

QString CreateCompanyForm::endsText() const { return ends_->text(); }
QString CreateCompanyForm::errorText() const { return error_; }

void CreateCompanyForm::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Create a new company", "إنشاء شركة جديدة"));
    nameField_->setLabel(l.text("Company name", "اسم الشركة"));
    parentField_->setLabel(l.text("Parent company (optional)", "الشركة الأم (اختياري)"));
    if (parent_->count() > 0) parent_->setItemText(0, l.text("None — standalone company", "بدون — شركة مستقلة"));
    currencyField_->setLabel(l.text("Base currency", "العملة الأساسية"));
    // Among Arabic words a date keeps its written order only when marked as a left-to-right run.
    const auto shown = [&l](const QDate& date) { return l.isEnglish() ? isoDate(date) : leftToRightRun(isoDate(date)); };
    startField_->setLabel(l.text("Fiscal year start", "بداية السنة المالية"));
    ends_->setText(l.text("Fiscal year ends ", "تنتهي السنة المالية في ") + shown(lastDayOf(start_)));
    cancel_->setText(l.text("Cancel", "إلغاء"));
    create_->setText(creating_ ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create Company", "إنشاء الشركة"));
    // Disabled while a creation runs, so a second click cannot start another company.
    create_->setEnabled(!creating_);
}

// Keeps the text for errorText() and shows it; an empty text hides the label again.
void CreateCompanyForm::setError(const QString& text) {
    error_ = text;
    error_label_->setText(text);
    error_label_->setVisible(!text.isEmpty());
}

void CreateCompanyForm::createCompany(const QDate& lastDay) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    // A name of nothing but spaces is empty after trimming. Returning before creating_ is set
    // leaves the button usable.
    if (name.isEmpty()) {
        setError(l.text("Company name is required", "اسم الشركة مطلوب"));
        return;
    }
    // Set before retranslate, which reads it to disable the button and change its text. The
    // previous error is cleared at the same time, so it does not stand beside a new attempt.
    creating_ = true;
    setError({});
    retranslate();

    const QString code = currency_->currentData().toString();
    QString symbol;
    for (const CurrencyChoice& choice : currencyChoices()) {
        if (choice.code == code) symbol = choice.symbol;
    }
    // A parent is passed on only when the field is shown and a real company is chosen. isVisibleTo
    // asks about visibility relative to the form, so the answer does not depend on whether the
    // window itself is on screen.
    const std::optional<std::int64_t> parentId =
        parent_->isVisibleTo(this) && parent_->currentData().isValid()
            ? std::optional<std::int64_t>(parent_->currentData().value<std::int64_t>())
            : std::nullopt;
    // Both ends are midnight at the start of their day: a year from 1 April 2025 ends at 00:00 on
    // 31 March 2026, so the end marks the last day itself and not the day after.
    const FiscalPeriod period{QDateTime(start_, QTime(0, 0)), QDateTime(lastDay, QTime(0, 0))};
    CompanyRepository& companies = context_.companies();
    QThread* home = thread();

    using Result = std::shared_ptr<CreatedCompany>;
    // The job works on copies of the form's values, so typing in the fields while it runs does not
    // alter the company being created.
    context_.registry().submit<Result>(
        this,
        [&companies, name, code, symbol, period, parentId, home] {
            auto created = std::make_shared<CreatedCompany>(
                companies.createCompany(name, code, symbol, period.firstDay, period.lastDay, parentId));
            // The connection is handed to the interface thread, which owns it from now on.
            created->database->moveToThread(home);
            return created;
        },
        [this, name, period](Result created) {
            // The database passes from the result into the shared pointer, leaving the result
            // without one. The name is the trimmed one that was stored, not what the field holds
            // now.
            context_.activeCompany().setActive(created->companyId, name,
                                               std::shared_ptr<AppDatabase>(created->database.release()), period,
                                               created->fiscalYearId);
        },
        [this](std::exception_ptr error) {
            // After a failure the button is enabled again by the retranslate below and the fields
            // keep their contents, so the user can correct them and try again.
            creating_ = false;
            // Looked up afresh, because the language may have changed while the job was running.
            const AppLocalizations& l = AppLocalizations::require(this);
            setError(l.text("Could not create company: ", "تعذر إنشاء الشركة: ") + friendlyErrorMessage(l.language(), error));
            retranslate();
        });
}

bool CreateCompanyForm::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

void CreateCompanyForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The name takes the keyboard the first time the form is shown. When it is shown again later,
    // the focus is left where the user had it.
    if (!focusedOnce_) name_->setFocus(Qt::OtherFocusReason);
    focusedOnce_ = true;
}
