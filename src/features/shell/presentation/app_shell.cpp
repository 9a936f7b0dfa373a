#include "features/shell/presentation/app_shell.h"

#include "app/app_context.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AppShell::AppShell(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("appShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    auto* bar = new QHBoxLayout;
    company_ = new StyledLabel(TextStyles::heading(), this);
    bar->addWidget(company_);
    bar->addStretch();
    switchCompany_ = new QPushButton(this);
    switchCompany_->setProperty("variant", QStringLiteral("outlined"));
    signOut_ = new QPushButton(this);
    signOut_->setProperty("variant", QStringLiteral("outlined"));
    bar->addWidget(switchCompany_);
    bar->addWidget(signOut_);
    layout->addLayout(bar);
    layout->addStretch();

    connect(signOut_, &QPushButton::clicked, this, [this] { context_.operatorSession().clear(); });
    connect(switchCompany_, &QPushButton::clicked, this, [this] { context_.activeCompany().reset(); });
    retranslate();
}

void AppShell::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    company_->setText(scope_.state().companyName.value_or(QString()));
    signOut_->setText(l.text("Sign out", "تسجيل الخروج"));
    switchCompany_->setText(l.text("Switch Company", "تبديل الشركة"));
}

bool AppShell::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
