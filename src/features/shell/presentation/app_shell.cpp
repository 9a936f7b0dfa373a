#include "features/shell/presentation/app_shell.h"

#include "app/app_context.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/operator_permissions.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QPushButton* barButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

}  // namespace

AppShell::AppShell(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("appShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* barBox = new QWidget(this);
    auto* bar = new QHBoxLayout(barBox);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(8);
    company_ = new StyledLabel(TextStyles::heading(), barBox);
    bar->addWidget(company_);
    bar->addStretch();
    manageOperators_ = barButton(barBox);
    changePin_ = barButton(barBox);
    switchCompany_ = barButton(barBox);
    signOut_ = barButton(barBox);
    for (QPushButton* button : {manageOperators_, changePin_, switchCompany_, signOut_}) bar->addWidget(button);
    layout->addWidget(barBox);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    refusal_ = new StyledLabel(TextStyles::body(), this);
    refusal_->setAlignment(Qt::AlignCenter);
    refusal_->setWordWrap(true);
    refusal_->hide();
    body_->addWidget(refusal_);
    layout->addLayout(body_, 1);

    connect(manageOperators_, &QPushButton::clicked, this, &AppShell::openManageOperators);
    connect(changePin_, &QPushButton::clicked, this, [this] { showChangeOwnPinDialog(context_, scope_, this); });
    connect(signOut_, &QPushButton::clicked, this, [this] { context_.operatorSession().clear(); });
    connect(switchCompany_, &QPushButton::clicked, this, [this] { context_.activeCompany().reset(); });
    const struct {
        QKeySequence keys;
        std::function<void()> run;
    } shortcuts[] = {
        {QKeySequence(QStringLiteral("Ctrl+Alt+M")), [this] { openManageOperators(); }},
        {QKeySequence(QStringLiteral("Ctrl+Alt+O")), [this] { context_.activeCompany().reset(); }},
        {QKeySequence(QStringLiteral("Ctrl+Alt+U")), [this] { context_.operatorSession().clear(); }},
    };
    for (const auto& shortcut : shortcuts) {
        auto* key = new QShortcut(shortcut.keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, shortcut.run);
    }

    scope_.operators().watchOperators(this, [this](std::vector<Operator> active) {
        const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
        role_.reset();
        for (const Operator& op : active) {
            if (signedIn == op.id) role_ = scope_.state().isReadOnly ? OperatorRole::viewer : op.role;
        }
        applyRole();
    });
    retranslate();
    applyRole();
}

QString AppShell::refusalText() const { return refusal_->isVisibleTo(this) ? refusal_->text() : QString(); }

void AppShell::openManageOperators() {
    if (!role_ || !OperatorPermissions::canManageOperators(*role_)) return;
    isManageOpen_ = true;
    applyRole();
}

void AppShell::applyRole() {
    const bool mayManage = role_ && OperatorPermissions::canManageOperators(*role_);
    manageOperators_->setVisible(mayManage);
    if (!isManageOpen_) return;
    // The screen of a role that no longer passes is dropped and the refusal takes its place.
    if (mayManage && !manageScreen_) {
        manageScreen_ = new ManageOperatorsScreen(context_, scope_, this);
        body_->addWidget(manageScreen_);
        manageScreen_->show();
    } else if (!mayManage && manageScreen_) {
        manageScreen_->hide();
        manageScreen_->deleteLater();
        manageScreen_ = nullptr;
    }
    refusal_->setVisible(!mayManage);
}

void AppShell::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    company_->setText(scope_.state().companyName.value_or(QString()));
    manageOperators_->setText(l.text("Manage Operators", "إدارة المشغّلين"));
    manageOperators_->setToolTip(QStringLiteral("Ctrl+Alt+M"));
    changePin_->setText(l.text("Change my PIN", "تغيير رقمي السري"));
    switchCompany_->setText(l.text("Switch Company", "تبديل الشركة"));
    switchCompany_->setToolTip(QStringLiteral("Ctrl+Alt+O"));
    signOut_->setText(l.text("Sign out", "تسجيل الخروج"));
    signOut_->setToolTip(QStringLiteral("Ctrl+Alt+U"));
    refusal_->setText(l.text("Your role does not allow you to open this screen. Ask a manager or an owner.",
                             "دورك لا يسمح لك بفتح هذه الشاشة. اطلب ذلك من مدير أو مالك."));
}

bool AppShell::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
