/*
 * Collects a new operator's name, role and PIN and hands them to the repository as a database
 * task. submit compares the PINs, marks the form busy and starts the task; one of two callbacks
 * then ends the busy state. Success empties the fields and emits added, while a failure is shown
 * in the form if it has a refusal text and is reported otherwise. busy_ spans the time from submit
 * to the callback, so a second submit in between does nothing.
 */
#include "features/operators/presentation/add_operator_form.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/operator_refusals.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr OperatorRole kFirstRole = OperatorRole::accountant;

// Password mode masks only the display; text() still returns what was typed.
QLineEdit* maskedField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

}  // namespace

AddOperatorForm::AddOperatorForm(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("addOperatorForm"));
    setMaximumWidth(kMaxWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, this);
    layout->addWidget(title_);
    name_ = new QLineEdit(this);
    nameBox_ = new FormField(name_, this);
    layout->addWidget(nameBox_);
    role_ = new ChoiceBox(this);
    // The items start without text and carry the role's index as data; retranslate looks up the
    // label from that data, and submit casts it back to OperatorRole.
    for (const OperatorRole role : enumValues<OperatorRole>()) role_->addItem(QString(), static_cast<int>(enumIndex(role)));
    roleBox_ = new FormField(role_, this);
    layout->addWidget(roleBox_);
    pin_ = maskedField(this);
    pinBox_ = new FormField(pin_, this);
    layout->addWidget(pinBox_);
    confirm_ = maskedField(this);
    confirmBox_ = new FormField(confirm_, this);
    layout->addWidget(confirmBox_);
    errorLabel_ = new StyledLabel(TextStyles::danger(), this);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    add_ = new QPushButton(this);
    // Inside a dialog, an auto-default button could be pressed by Enter in any field. Without it,
    // Enter submits only from the confirmation field, through the connection below.
    add_->setAutoDefault(false);
    actions->addWidget(add_);
    layout->addLayout(actions);

    connect(confirm_, &QLineEdit::returnPressed, this, &AddOperatorForm::submit);
    connect(add_, &QPushButton::clicked, this, &AddOperatorForm::submit);
    // Has to follow the filling of role_, because the first role is found by its item data.
    resetFields();
    retranslate();
}

void AddOperatorForm::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Add an operator", "إضافة مشغّل"));
    nameBox_->setLabel(l.text("Name", "الاسم"));
    roleBox_->setLabel(l.text("Role", "الدور"));
    for (int i = 0; i < role_->count(); ++i) {
        role_->setItemText(i, operatorRoleLabel(l.language(), static_cast<OperatorRole>(role_->itemData(i).toInt())));
    }
    pinBox_->setLabel(l.text("PIN", "الرقم السري"));
    pinBox_->setHint(l.text("At least 4 characters.", "4 أحرف على الأقل."));
    confirmBox_->setLabel(l.text("Confirm PIN", "تأكيد الرقم السري"));
    add_->setText(l.text("Add operator", "إضافة المشغّل"));
}

void AddOperatorForm::resetFields() {
    name_->clear();
    pin_->clear();
    confirm_->clear();
    role_->setCurrentIndex(role_->findData(static_cast<int>(enumIndex(kFirstRole))));
}

// Disabling the button is not enough on its own: Enter in the confirmation field calls submit
// directly, and there busy_ stops it.
void AddOperatorForm::setBusy(bool busy) {
    busy_ = busy;
    add_->setEnabled(!busy);
}

// Empty text clears the error and hides the label, so it takes no room in the layout.
void AddOperatorForm::setError(const QString& text) {
    error_ = text;
    errorLabel_->setText(text);
    errorLabel_->setVisible(!text.isEmpty());
}

void AddOperatorForm::submit() {
    if (busy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString pin = pin_->text();
    // The PINs are compared exactly, without trimming, so "1234" and "1234 " differ. This comes
    // before setBusy, so returning here leaves the form usable.
    if (pin != confirm_->text()) return setError(l.text("PINs do not match", "الرقمان السريان غير متطابقين"));
    // From here on every way out must call setBusy(false), or the form stays locked.
    setBusy(true);
    setError({});
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    if (!signedIn) {
        setBusy(false);
        return setError(onlyAnOwnerText(l));
    }
    const OperatorRepository& operators = scope_.operators();
    const std::int64_t actingId = *signedIn;
    // The inputs are copied out of the widgets first, so the task itself touches no widget. Only
    // operators is held by reference, and it must outlive the task.
    const QString name = name_->text();
    const auto role = static_cast<OperatorRole>(role_->currentData().toInt());
    scope_.database().submit<std::int64_t>(
        this, [&operators, actingId, name, pin, role] { return operators.addOperator(actingId, name, pin, role); },
        [this](std::int64_t id) {
            setBusy(false);
            resetFields();
            // With no messenger around the form the message is skipped, but added is still
            // emitted.
            if (AppMessenger* messenger = AppMessenger::of(this)) {
                messenger->showMessage(AppLocalizations::require(this).text("Operator added", "أُضيف المشغّل"));
            }
            // Emitted last, so a slot finds the form idle and can submit again.
            emit added(id);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            // The fields keep their contents after a failure, so the user can correct the entry
            // and try again. An error without a refusal text goes to the general error report, and
            // the form shows nothing.
            if (const auto text = operatorRefusalText(AppLocalizations::require(this), error)) return setError(*text);
            context_.uncaughtErrors().report(error);
        });
}

bool AddOperatorForm::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
