/*
 * Shows one operator and writes changes of role and active state through a single path. A control
 * calls chooseRole or toggleActive, which pack the change into a function and hand it to
 * runAction; that one blocks the row, runs the function as a database job and unblocks the row
 * when the answer comes. The row does not alter its copy of the operator after a write: the new
 * state comes in through setOperator. Refusals and unexpected errors put the drop-down back to the
 * role in that copy.
 */
#include "features/operators/presentation/operator_row.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/operator_refusals.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Below this width the controls go under the name.
constexpr int kWrapWidth = 560;

// A role drop-down whose arrow keys open the list instead of stepping through the roles: every
// choice here is written at once, so a keyboard user picks in the list and confirms with Enter.
class RoleBox : public ChoiceBox {
public:
    explicit RoleBox(QWidget* parent) : ChoiceBox(parent) {}

protected:
    // Only the bare arrows are caught. With a modifier, as in Alt+Down, and for other keys the
    // base class decides.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
            showPopup();
            return;
        }
        ChoiceBox::keyPressEvent(event);
    }
    // An ignored wheel event goes on to the parent, so scrolling with the pointer over the box
    // moves the page and does not write a role.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace

OperatorRow::OperatorRow(AppContext& context, CompanyScope& scope, const Operator& op, bool isOwn, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), op_(op), isOwn_(isOwn) {
    setObjectName(QStringLiteral("operatorRow"));
    line_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    line_->setContentsMargins(0, 6, 0, 6);
    line_->setSpacing(12);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleSmall; }, this);
    name_->setWordWrap(true);
    state_ = new StyledLabel(TextStyles::danger(), this);
    names->addStretch();
    names->addWidget(name_);
    names->addWidget(state_);
    names->addStretch();
    line_->addLayout(names, 1);

    role_ = new RoleBox(this);
    // The items start without text and carry the role's index as data. retranslate fills in the
    // texts from that data, so a change of language leaves the selection alone.
    for (const OperatorRole role : enumValues<OperatorRole>()) role_->addItem(QString(), static_cast<int>(enumIndex(role)));
    roleBox_ = new FormField(role_, this);
    roleBox_->setMinimumWidth(150);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(roleBox_);
    resetPin_ = new QPushButton(this);
    resetPin_->setProperty("variant", QStringLiteral("outlined"));
    active_ = new QPushButton(this);
    active_->setProperty("variant", QStringLiteral("outlined"));
    controls->addWidget(resetPin_, 0, Qt::AlignBottom);
    controls->addWidget(active_, 0, Qt::AlignBottom);
    line_->addLayout(controls);

    // activated comes only from a choice by the user, not from setCurrentIndex. Because of that
    // showStoredRole can move the box without starting another write.
    connect(role_, &QComboBox::activated, this, &OperatorRow::chooseRole);
    connect(resetPin_, &QPushButton::clicked, this, [this] { showResetPinDialog(context_, scope_, op_, this); });
    connect(active_, &QPushButton::clicked, this, &OperatorRow::toggleActive);
    showStoredRole();
    retranslate();
}

void OperatorRow::setOperator(const Operator& op, bool isOwn) {
    // Compared before op_ is overwritten. If only the name or the state changed, the box is left
    // alone, so a role just picked and still being written does not jump back.
    const bool roleChanged = op.id != op_.id || op.role != op_.role;
    op_ = op;
    isOwn_ = isOwn;
    if (roleChanged) showStoredRole();
    retranslate();
}

QString OperatorRow::nameText() const { return name_->text(); }
// isVisibleTo asks whether the label would show if the row did, so the answer is right also before
// the window is on screen.
QString OperatorRow::stateText() const { return state_->isVisibleTo(this) ? state_->text() : QString(); }

void OperatorRow::showStoredRole() { role_->setCurrentIndex(role_->findData(static_cast<int>(enumIndex(op_.role)))); }

void OperatorRow::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // The name is isolated because the suffix follows it: a name written in the other direction
    // would otherwise mix with the brackets.
    name_->setText(isOwn_ ? isolatedIn(l.language(), op_.name) + l.text(" (you)", " (أنت)") : op_.name);
    state_->setText(l.text("Deactivated: cannot sign in", "موقوف: لا يستطيع الدخول"));
    state_->setVisible(!op_.isActive);
    roleBox_->setLabel(l.text("Role", "الدور"));
    for (int i = 0; i < role_->count(); ++i) {
        role_->setItemText(i, operatorRoleLabel(l.language(), static_cast<OperatorRole>(role_->itemData(i).toInt())));
    }
    resetPin_->setText(l.text("Reset PIN", "إعادة تعيين الرقم السري"));
    active_->setText(op_.isActive ? l.text("Deactivate", "إيقاف") : l.text("Reactivate", "إعادة التفعيل"));
}

void OperatorRow::chooseRole(int index) {
    const auto role = static_cast<OperatorRole>(role_->itemData(index).toInt());
    // Picking the role already stored also emits activated; it ends here without a write.
    if (role == op_.role) return;
    const std::int64_t id = op_.id;
    runAction([id, role](const OperatorRepository& operators, std::int64_t actingId) {
        operators.updateRole(actingId, id, role);
    });
}

void OperatorRow::toggleActive() {
    // The id is copied now. Should setOperator put another operator in this row while the question
    // is open, the answer still applies to the one asked about.
    const std::int64_t id = op_.id;
    // Reactivating runs at once; only deactivating asks first.
    if (!op_.isActive) {
        runAction([id](const OperatorRepository& operators, std::int64_t actingId) { operators.setActive(actingId, true, id); });
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    ConfirmDialog::ask(
        this, l.text("Deactivate ", "إيقاف ") + isolatedIn(l.language(), op_.name) + l.text("?", "؟"),
        l.text("They will not be able to sign in. Everything they posted keeps their name.", "لن يستطيع الدخول. وكل ما رحّله يبقى باسمه."),
        l.text("Cancel", "إلغاء"), l.text("Deactivate", "إيقاف"), [this, id] {
            runAction([id](const OperatorRepository& operators, std::int64_t actingId) { operators.setActive(actingId, false, id); });
        });
}

void OperatorRow::runAction(Action action) {
    if (busy_) return;
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    // The row is blocked before the sign-in check because refuse unblocks it, so both ways to a
    // refusal leave the same state.
    setBusy(true);
    auto refuse = [this](const QString& text) {
        setBusy(false);
        ++refusals_;
        // The box already shows the role the user picked. Since it was not stored, the box goes
        // back to the role in op_.
        showStoredRole();
        if (AppMessenger* messenger = AppMessenger::of(this)) messenger->showMessage(text);
    };
    if (!signedIn) return refuse(onlyAnOwnerText(AppLocalizations::require(this)));

    const OperatorRepository& operators = scope_.operators();
    const std::int64_t actingId = *signedIn;
    // The job gets copies of the id and the action and touches no widget; the widgets are handled
    // in the two answers after it.
    scope_.database().submit<bool>(
        this,
        [&operators, actingId, action] {
            action(operators, actingId);
            return true;
        },
        [this](bool) { setBusy(false); },
        [this, refuse](std::exception_ptr error) {
            // A known refusal is told to the user and counted. An error without a sentence only
            // resets the row and goes to the error reporter, so refusals_ does not grow.
            if (const auto text = operatorRefusalText(AppLocalizations::require(this), error)) return refuse(*text);
            setBusy(false);
            showStoredRole();
            context_.uncaughtErrors().report(error);
        });
}

void OperatorRow::setBusy(bool busy) {
    busy_ = busy;
    const QList<QWidget*> controls = {role_, resetPin_, active_};
    // A focused control disabled hands the keyboard to the next control of the window, the add
    // form, also while a question over the window still holds it: the row keeps it while the
    // change runs, and the control takes it back after.
    if (QWidget* focused = window()->focusWidget(); busy && controls.contains(focused)) {
        heldFocus_ = focused;
        setFocus(Qt::OtherFocusReason);
    }
    // This must come after the focus was moved to the row, and before it is given back, because a
    // disabled widget cannot take the focus.
    for (QWidget* control : controls) control->setEnabled(!busy);
    if (!busy && heldFocus_) {
        // The control gets the keyboard back only if the row still has it. A user who has moved to
        // another field meanwhile is not pulled away.
        if (window()->focusWidget() == this) heldFocus_->setFocus(Qt::OtherFocusReason);
        heldFocus_ = nullptr;
    }
}

void OperatorRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 559 pixels the controls stand under the name, at 560 beside it.
    line_->setDirection(width() < kWrapWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

bool OperatorRow::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
