#include "features/zatca/presentation/zatca_onboarding_panel.h"

#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Placeholder until the onboarding form lands: its title and its close action only.
ZatcaOnboardingPanel::ZatcaOnboardingPanel(AppContext&, CompanyScope&, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("ZATCA onboarding"), this);
    title->setObjectName(QStringLiteral("zatcaOnboardingTitle"));
    layout->addWidget(title);
    auto* close = new QPushButton(QStringLiteral("Cancel"), this);
    close->setObjectName(QStringLiteral("zatcaOnboardingClose"));
    connect(close, &QPushButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    layout->addWidget(close);
    layout->addStretch();
}
