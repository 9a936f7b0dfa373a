#pragma once

#include <QWidget>

#include <functional>

class AppContext;
class CompanyScope;

// Onboards the open company with the tax authority, resumes an unfinished onboarding or removes
// one. `onClose` is the host's action that puts its pane back.
class ZatcaOnboardingPanel : public QWidget {
    Q_OBJECT

public:
    ZatcaOnboardingPanel(AppContext& context, CompanyScope& scope, std::function<void()> onClose,
                         QWidget* parent = nullptr);
};
