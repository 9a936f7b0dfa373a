/*
 * Asks for a new PIN, checks that both entries agree and has the repository store it in a database
 * job. Whether a target operator was given decides the mode: with one, save resets that operator's
 * PIN; without one, it changes the PIN of the signed-in operator and needs the current PIN.
 * Outcomes with a sentence of their own go through finish, which shows the error and keeps the
 * dialog open, or closes it and shows a message over the parent. Other errors only end the busy
 * state and are reported. While busy, the dialog can be neither saved again nor dismissed.
 */
#include "features/operators/presentation/pin_dialogs.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/form_field.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/operator_exceptions.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/lock_out.h"
#include "features/operators/presentation/operator_refusals.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 360;

// The object name matters: PinDialog::field finds the inputs by it.
QLineEdit* maskedField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

}  // namespace

PinDialog::PinDialog(AppContext& context, CompanyScope& scope, std::optional<Operator> target, QWidget* parent)
    : QDialog(parent), context_(context), scope_(scope), target_(std::move(target)) {
    setObjectName(QStringLiteral("pinDialog"));
    const AppTheme& theme = AppTheme::of(parent);
    const AppLocalizations& l = AppLocalizations::require(parent);
    // A dialog is a window of its own and takes no direction from the one it stands over.
    setLayoutDirection(l.isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
    setPalette(theme.palette());
    setFont(theme.typography().body.font());
    setFixedWidth(kMaxWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, this);
    title_->setWordWrap(true);
    title_->setText(target_ ? l.text("New PIN for ", "رقم سري جديد لـ ") + isolatedIn(l.language(), target_->name)
                            : l.text("Change my PIN", "تغيير رقمي السري"));
    setWindowTitle(literal_text::windowTitle(title_->text()));
    layout->addWidget(title_);

    // In reset mode current_ stays null, and showEvent and save test it before use.
    if (!target_) {
        current_ = maskedField(QStringLiteral("currentPin"), this);
        auto* currentBox = new FormField(current_, this);
        currentBox->setLabel(l.text("Current PIN", "الرقم السري الحالي"));
        layout->addWidget(currentBox);
    }
    newPin_ = maskedField(QStringLiteral("newPin"), this);
    auto* newBox = new FormField(newPin_, this);
    newBox->setLabel(l.text("New PIN", "الرقم السري الجديد"));
    newBox->setHint(l.text("At least 4 characters.", "4 أحرف على الأقل."));
    layout->addWidget(newBox);
    confirm_ = maskedField(QStringLiteral("confirmPin"), this);
    auto* confirmBox = new FormField(confirm_, this);
    confirmBox->setLabel(l.text("Confirm new PIN", "تأكيد الرقم السري الجديد"));
    layout->addWidget(confirmBox);

    errorLabel_ = new StyledLabel(TextStyles::danger(), this);
    errorLabel_->setObjectName(QStringLiteral("error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    cancel_ = new QPushButton(l.text("Cancel", "إلغاء"), this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    save_ = new QPushButton(l.text("Save", "حفظ"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field would
    // then press one of them.
    for (QPushButton* button : {cancel_, save_}) button->setAutoDefault(false);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    layout->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &PinDialog::reject);
    connect(save_, &QPushButton::clicked, this, &PinDialog::save);
    connect(confirm_, &QLineEdit::returnPressed, this, &PinDialog::save);
}

void PinDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in a field does nothing, except in the confirmation, which saves on its own; without
    // this a dialog would press its first button. A focused button takes Enter before it gets here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Esc goes on to the base class, which calls reject, so it too is held back while a PIN is
    // being written.
    QDialog::keyPressEvent(event);
}

void PinDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. The cursor then stays where the user left it; only the program's own show puts it
    // in the first field.
    if (!event->spontaneous()) (current_ ? current_ : newPin_)->setFocus(Qt::OtherFocusReason);
}

QString PinDialog::title() const { return title_->text(); }

QLineEdit* PinDialog::field(const QString& name) const { return findChild<QLineEdit*>(name); }

void PinDialog::reject() {
    // A PIN being written is not walked away from: the dialog waits with its buttons.
    if (!busy_) QDialog::reject();
}

void PinDialog::setBusy(bool busy) {
    // The fields stay enabled while busy, so Enter in the confirmation can still call save; the
    // flag stops it there.
    busy_ = busy;
    cancel_->setEnabled(!busy);
    save_->setEnabled(!busy);
}

void PinDialog::setError(const QString& text) {
    error_ = text;
    errorLabel_->setText(text);
    // An empty text hides the label, so setError({}) is how an old error is removed.
    errorLabel_->setVisible(!text.isEmpty());
}

void PinDialog::save() {
    if (busy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString newPin = newPin_->text();
    // Only equality is checked here: "1234" against "12345" stops, while the same short PIN typed
    // twice goes on to the job and is answered as a WeakPinException.
    if (newPin != confirm_->text()) return setError(l.text("PINs do not match", "الرقمان السريان غير متطابقين"));
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    if (!signedIn) return setError(onlyAnOwnerText(l));
    setBusy(true);
    setError({});

    // isChanged starts as true because resetPin reports failure by throwing: the reset branch
    // returns the result untouched and it counts as a success. lockedUntil is filled only after a
    // wrong current PIN.
    struct Result {
        bool isChanged = true;
        std::optional<QDateTime> lockedUntil;
    };
    OperatorRepository& operators = scope_.operators();
    const std::int64_t actingId = *signedIn;
    const std::optional<std::int64_t> targetId = target_ ? std::optional(target_->id) : std::nullopt;
    // The texts are copied before the job starts, since widgets must not be read from a worker
    // thread.
    const QString currentPin = current_ ? current_->text() : QString();
    scope_.database().submit<Result>(
        this,
        [&operators, actingId, targetId, newPin, currentPin] {
            Result result;
            if (targetId) {
                operators.resetPin(newPin, *targetId, actingId);
                return result;
            }
            result.isChanged = operators.changeOwnPin(currentPin, newPin, actingId);
            // The lock is read right after the failed attempt, in the same job, so an attempt that
            // leads to a lock can be answered with the waiting time and not just as a wrong PIN.
            if (!result.isChanged) result.lockedUntil = storedLockEnd(operators, actingId);
            return result;
        },
        [this](Result result) {
            const AppLocalizations& l = AppLocalizations::require(this);
            const QDateTime now = context_.now();
            if (result.isChanged) return finish(std::nullopt);
            // Only a lock that is still running counts. With an end at 10:05 and the time now
            // 10:03 the lock-out sentence is shown; at 10:05 or later it is "Incorrect PIN".
            if (result.lockedUntil && now < *result.lockedUntil) {
                return finish(lockOutSentence(l, lockMinutesLeft(*result.lockedUntil, now)));
            }
            finish(l.text("Incorrect PIN", "رقم سري غير صحيح"));
        },
        [this](std::exception_ptr error) {
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                std::rethrow_exception(error);
            } catch (const OperatorLockedException& locked) {
                // Here the lock arrives as an exception and carries its own end, so nothing has to
                // be looked up.
                return finish(lockOutSentence(l, lockMinutesLeft(locked.lockedUntil(), context_.now())));
            } catch (const WeakPinException&) {
                // finish takes an empty optional as success, so only exception types for which
                // operatorRefusalText has a sentence may be passed on like this. Another type
                // would close the dialog with "PIN changed".
                return finish(operatorRefusalText(l, error));
            } catch (const PermissionDeniedException&) {
                return finish(operatorRefusalText(l, error));
            } catch (...) {
                // The dialog stays open with what was typed and shows no sentence; the error goes
                // to the reporter.
                setBusy(false);
                context_.uncaughtErrors().report(error);
            }
        });
}

// Ends an attempt: without an error it closes the dialog, with one it leaves it open for another
// try.
void PinDialog::finish(const std::optional<QString>& error) {
    setBusy(false);
    if (error) return setError(*error);
    // The messenger is taken from the parent because the dialog is about to close, and the text is
    // fetched before accept, while the dialog still stands.
    AppMessenger* messenger = AppMessenger::of(parentWidget());
    const QString changed = AppLocalizations::require(this).text("PIN changed", "تغيّر الرقم السري");
    accept();
    if (messenger) messenger->showMessage(changed);
}

PinDialog* showResetPinDialog(AppContext& context, CompanyScope& scope, const Operator& target, QWidget* parent) {
    // The dialog keeps its own copy of the operator, so later changes to the caller's object do
    // not alter whose PIN is reset. The returned pointer is valid only until the dialog closes, as
    // it then deletes itself.
    auto* dialog = new PinDialog(context, scope, target, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

PinDialog* showChangeOwnPinDialog(AppContext& context, CompanyScope& scope, QWidget* parent) {
    // Without a target the dialog works on whoever is signed in when Save is pressed, not when it
    // was opened.
    auto* dialog = new PinDialog(context, scope, std::nullopt, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
